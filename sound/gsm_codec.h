#pragma once
// The GSM 06.10 full-rate speech codec, as libgsm provides it: 160 samples of
// 16-bit PCM to one 33-byte frame and back. One codec object holds the
// state that carries over from frame to frame (the filters and the long-term
// prediction memory), so frames go through it in order.

#include <cstddef>
#include <cstdint>
#include <span>

struct gsm_state;

namespace zen::sound {

inline constexpr std::size_t kGsmFrameSize = 33;
inline constexpr std::size_t kSamplesPerFrame = 160;

class GsmDecoder {
 public:
  GsmDecoder();  // throws std::bad_alloc when libgsm cannot make a state
  ~GsmDecoder();
  GsmDecoder(const GsmDecoder&) = delete;
  GsmDecoder& operator=(const GsmDecoder&) = delete;

  // Decodes `frame` into `samples`. A frame whose first byte lacks the
  // signature nibble 0xD is rejected: `samples` and the state stay untouched
  // and the result is false.
  bool decode(std::span<const std::uint8_t, kGsmFrameSize> frame, std::span<std::int16_t, kSamplesPerFrame> samples);

 private:
  gsm_state* m_state;
};

class GsmEncoder {
 public:
  GsmEncoder();  // throws std::bad_alloc when libgsm cannot make a state
  ~GsmEncoder();
  GsmEncoder(const GsmEncoder&) = delete;
  GsmEncoder& operator=(const GsmEncoder&) = delete;

  void encode(std::span<const std::int16_t, kSamplesPerFrame> samples, std::span<std::uint8_t, kGsmFrameSize> frame);

 private:
  gsm_state* m_state;
};

}  // namespace zen::sound
