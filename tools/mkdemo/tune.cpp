/*
 * Synthesises eight notes at the given sample rate. The first seven last a quarter second each and
 * the last three quarters, for 2.5 seconds in all. Each note is a sine with two weaker harmonics,
 * under an envelope that rises over 5 ms and then decays exponentially.
 */
#include "tools/mkdemo/tune.h"

#include <cmath>
#include <numbers>

namespace zen::mkdemo {

std::vector<std::int16_t> tune(std::uint32_t sampleRate) {
  // C major: C E G C' G E C, then a held C.
  constexpr double kNotes[] = {261.63, 329.63, 392.00, 523.25, 392.00, 329.63, 261.63, 261.63};
  // Integer division truncates: at 22050 Hz a note is 5512 samples.
  const std::size_t noteLength = sampleRate / 4;
  std::vector<std::int16_t> samples;
  for (std::size_t n = 0; n < std::size(kNotes); ++n) {
    const std::size_t length = n + 1 == std::size(kNotes) ? noteLength * 3 : noteLength;
    for (std::size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / sampleRate;
      // At t = 0.2 s the envelope is e^-1, about 0.37.
      const double envelope = std::min(1.0, t * 200) * std::exp(-t * 5);
      const double w = 2 * std::numbers::pi * kNotes[n] * t;
      const double v = envelope * (0.7 * std::sin(w) + 0.2 * std::sin(2 * w) + 0.1 * std::sin(3 * w));
      // The harmonic weights sum to 1, so the peak stays within ±12000.
      samples.push_back(static_cast<std::int16_t>(v * 12000));
    }
  }
  return samples;
}

}  // namespace zen::mkdemo
