#pragma once
// Wave output port: the sound device that cWavPlayer streams a WAV file's
// samples through. The device is opened for one wave format and then takes
// numbered buffers in order; each buffer handed to `write` is reported back
// through the buffer-done callback once the device has played it (or once a
// `reset` has returned it unplayed). The callback runs on the thread that owns
// the device, from its event loop or from inside `reset`; the player turns
// each call into a message of its own, so it never re-enters the player.
//
// Failures are device codes: 0 is success, anything else is one of the codes
// below, whose description `waveOutErrorText` gives.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zen::core {

// The standard wave format header, as the "fmt " chunk of a WAV file holds it.
struct WaveFormat {
  std::uint16_t formatTag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSec = 0;
  std::uint32_t avgBytesPerSec = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t extraSize = 0;
};

// Device codes.
namespace wave_error {
inline constexpr int kNone = 0;
inline constexpr int kError = 1;         // unspecified failure of the device
inline constexpr int kBadDevice = 2;     // the device is not open
inline constexpr int kNoDevice = 6;      // no output device is available
inline constexpr int kNoMemory = 7;
inline constexpr int kBadFormat = 32;    // the device cannot play this format
inline constexpr int kStillPlaying = 33; // buffers are still queued
}  // namespace wave_error

inline std::string waveOutErrorText(int code) {
  switch (code) {
    case wave_error::kNone: return "The operation succeeded.";
    case wave_error::kError: return "The wave output device reported an error.";
    case wave_error::kBadDevice: return "The wave output device is not open.";
    case wave_error::kNoDevice: return "No wave output device is available. Start a sound server and try again.";
    case wave_error::kNoMemory: return "The wave output device could not allocate memory.";
    case wave_error::kBadFormat: return "The wave output device cannot play this wave format.";
    case wave_error::kStillPlaying: return "Buffers are still playing on the wave output device.";
    default: return "Unknown wave output device error " + std::to_string(code) + ".";
  }
}

class WaveOut {
 public:
  virtual ~WaveOut() = default;
  // Opens the device for `format`; `bufferDone(number)` reports each buffer
  // written later. Fails when the device is already open.
  virtual int open(const WaveFormat& format, std::function<void(int number)> bufferDone) = 0;
  // Queues `size` bytes at `data` as buffer `number`; the bytes stay the
  // caller's and unchanged until the buffer is reported done.
  virtual int write(int number, const std::uint8_t* data, std::uint32_t size) = 0;
  // Stops playing and returns every queued buffer (each reported done).
  virtual int reset() = 0;
  virtual int pause() = 0;
  virtual int restart() = 0;
  // Closes the device; fails with kStillPlaying while buffers are queued.
  virtual int close() = 0;
  // Bytes played since `open`; nothing when the device is not open.
  virtual std::optional<std::uint32_t> position() const = 0;
};

}  // namespace zen::core
