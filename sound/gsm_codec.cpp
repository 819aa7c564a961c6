/*
 * Wraps libgsm so that each decoder or encoder owns one libgsm state. The state is made in the
 * constructor and released in the destructor, and every frame passes through it.
 */
#include "sound/gsm_codec.h"

#include <algorithm>
#include <array>
#include <new>

extern "C" {
#include <gsm.h>
}

namespace zen::sound {

namespace {
gsm_state* createState() {
  gsm_state* state = gsm_create();
  // A null state becomes std::bad_alloc, so a constructed codec always holds a state.
  if (!state) throw std::bad_alloc();
  return state;
}
}  // namespace

GsmDecoder::GsmDecoder() : m_state(createState()) {}
GsmDecoder::~GsmDecoder() { gsm_destroy(m_state); }

bool GsmDecoder::decode(std::span<const std::uint8_t, kGsmFrameSize> frame,
                        std::span<std::int16_t, kSamplesPerFrame> samples) {
  // libgsm takes the frame through a non-const pointer; it gets a copy.
  gsm_frame copy;
  std::copy(frame.begin(), frame.end(), copy);
  // libgsm returns 0 for a decoded frame and a nonzero value when it rejects one.
  return gsm_decode(m_state, copy, samples.data()) == 0;
}

GsmEncoder::GsmEncoder() : m_state(createState()) {}
GsmEncoder::~GsmEncoder() { gsm_destroy(m_state); }

void GsmEncoder::encode(std::span<const std::int16_t, kSamplesPerFrame> samples,
                        std::span<std::uint8_t, kGsmFrameSize> frame) {
  std::array<gsm_signal, kSamplesPerFrame> copy;
  // Samples go through a gsm_signal array because libgsm takes them through a non-const pointer.
  std::copy(samples.begin(), samples.end(), copy.begin());
  gsm_encode(m_state, copy.data(), frame.data());
}

}  // namespace zen::sound
