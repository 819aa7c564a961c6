// WAV reading, resampling and the sound half of the round trip.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sound/sound_conversion.h"
#include "sound/sound_effect.h"
#include "sound/sound_effect_writer.h"
#include "sound/wav_writer.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::sound {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as the WAV fields are little-endian.
void put16(Bytes& b, std::uint16_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
// The comma operator runs the low half before the high half.
void put32(Bytes& b, std::uint32_t v) { put16(b, std::uint16_t(v)), put16(b, std::uint16_t(v >> 16)); }
void tag(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// A WAV file: RIFF header, an optional chunk before "fmt ", the format chunk, the data chunk.
Bytes wav(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data,
          std::uint32_t claimedDataSize = 0xFFFFFFFF, bool extraChunk = false) {
  Bytes b;
  tag(b, "RIFF");
  // The RIFF size is left 0; the cases below still expect these files to read.
  put32(b, 0);
  tag(b, "WAVE");
  if (extraChunk) {
    tag(b, "LIST");
    // The size says 3 while 4 bytes follow: the fourth is the pad byte that keeps the next chunk
    // on an even offset.
    put32(b, 3);
    b.insert(b.end(), {1, 2, 3, 0});  // odd size: one pad byte
  }
  tag(b, "fmt ");
  const bool extensible = format == 0xFFFE;
  // The extensible record adds a 2-byte extra size and 22 extra bytes to the 16-byte PCM record:
  // 16 + 2 + 22 = 40.
  put32(b, extensible ? 40 : 16);
  put16(b, format);
  put16(b, channels);
  put32(b, rate);
  // Bytes per second: 44100 Hz, 2 channels, 16 bits gives 44100 * 2 * 2 = 176400.
  put32(b, rate * channels * bits / 8);
  put16(b, std::uint16_t(channels * bits / 8));
  put16(b, bits);
  if (extensible) {
    put16(b, 22);
    put16(b, bits);
    put32(b, 0);
    put16(b, 1);  // PCM sub-format
    // With the 2-byte PCM tag above, these make up the 16-byte sub-format; 2 + 4 + 16 = 22 matches
    // the extra size.
    b.insert(b.end(), 14, 0);
  }
  tag(b, "data");
  // The all-ones default means the real size; any other value lets a case claim more bytes than it
  // supplies.
  put32(b, claimedDataSize == 0xFFFFFFFF ? std::uint32_t(data.size()) : claimedDataSize);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(WavReading, EverySupportedLayoutGivesMonoSamples) {
  struct Case {
    const char* what;
    Bytes file;
    std::vector<std::int16_t> samples;
  };
  // Stereo is averaged: (100 + 200) / 2 = 150. 8-bit samples are unsigned around 128 and scaled by
  // 256: 255 gives 127 * 256, and the 8-bit pair 128, 130 gives (0 + 512) / 2 = 256. Stereo 16-bit
  // takes 4 bytes per frame, so the fifth byte 7 is dropped.
  const Case cases[] = {
      {"16-bit mono", wav(1, 1, 8000, 16, {0x34, 0x12, 0xFF, 0xFF}), {0x1234, -1}},
      {"16-bit stereo mixed", wav(1, 2, 44100, 16, {100, 0, 200, 0, 0x00, 0x80, 0x00, 0x80}), {150, -32768}},
      {"8-bit unsigned", wav(1, 1, 11025, 8, {128, 255, 0}), {0, 127 * 256, -128 * 256}},
      {"8-bit stereo", wav(1, 2, 22050, 8, {128, 130, 0, 0}), {256, -32768}},
      {"extensible PCM after another chunk", wav(0xFFFE, 1, 48000, 16, {1, 0}, 0xFFFFFFFF, true), {1}},
      {"a half frame at the end is no sample", wav(1, 2, 8000, 16, {1, 0, 1, 0, 7}), {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WavSound s = readWav(c.file);
    // ASSERT ends the whole test at the first failing case, since the samples of a refused file
    // mean nothing.
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.samples, c.samples);
    EXPECT_TRUE(s.note.empty());
  }
}

TEST(WavReading, ALyingDataChunkTakesWhatTheFileHoldsAndSaysSo) {
  // Six bytes supplied against a claimed 0x7FFFFFF0; the read takes the six and reports the gap in
  // the note rather than failing.
  const WavSound s = readWav(wav(1, 1, 22050, 16, {1, 0, 2, 0, 3, 0}, 0x7FFFFFF0));
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.samples, (std::vector<std::int16_t>{1, 2, 3}));
  EXPECT_EQ(s.note, "the data chunk claims 2147483632 bytes, the file holds 6: those are taken");
}

TEST(WavReading, RefusedFilesSayWhy) {
  Bytes noFormat;
  // A RIFF WAVE header with no chunks at all.
  tag(noFormat, "RIFF"), put32(noFormat, 4), tag(noFormat, "WAVE");
  Bytes lyingChunk = noFormat;
  // A chunk whose size runs far past the end of the file gives the same error as having no format
  // chunk.
  tag(lyingChunk, "JUNK"), put32(lyingChunk, 0xFFFFFFF0);
  struct Case {
    Bytes file;
    std::string error;
  };
  const Case cases[] = {
      {Bytes{'R', 'I', 'F', 'X'}, "not a WAV file (no RIFF WAVE header)"},
      {wav(3, 1, 22050, 32, {0, 0, 0, 0}), "not PCM (format 3)"},
      {wav(1, 1, 22050, 24, {0, 0, 0}), "24-bit samples: only 8 and 16 bits are taken"},
      {wav(1, 6, 22050, 16, {}), "6 channels: only mono and stereo are taken"},
      {wav(1, 1, 0, 16, {}), "a rate of 0 Hz is outside 1000-384000"},
      {noFormat, "the file has no format chunk"},
      {lyingChunk, "the file has no format chunk"},
  };
  for (const Case& c : cases) EXPECT_EQ(readWav(c.file).error, c.error);
}

TEST(WavReading, TheIndependentToolsWavFilesReadOrAreRefused) {
  // Fixture files written by another tool, so the reader is checked against files these helpers
  // did not make.
  const auto read = [](const char* name) { return readWav(testsupport::readFile(testsupport::fixture(std::string("wav/") + name))); };
  const WavSound stereo = read("stereo16-44100.wav");
  ASSERT_TRUE(stereo.ok) << stereo.error;
  EXPECT_EQ(stereo.sampleRate, 44100u);
  EXPECT_GT(stereo.samples.size(), 0u);
  EXPECT_TRUE(read("mono8-22050.wav").ok);
  EXPECT_TRUE(read("short16-8000.wav").ok);
  EXPECT_EQ(read("nodata.wav").error, "the file has no data chunk");
  EXPECT_FALSE(read("notriff.wav").ok);
}

std::vector<std::int16_t> sine(double hz, std::uint32_t rate, std::size_t n) {
  std::vector<std::int16_t> s(n);
  // Amplitude 12000 leaves headroom below the 16-bit limit of 32767.
  for (std::size_t i = 0; i < n; ++i) s[i] = std::int16_t(12000 * std::sin(2 * M_PI * hz * double(i) / rate));
  return s;
}

double rms(std::span<const std::int16_t> s) {
  double sum = 0;
  for (auto v : s) sum += double(v) * v;
  return std::sqrt(sum / double(s.size()));
}

TEST(Resampling, KeepsDurationPitchAndLevel) {
  const auto in = sine(441, 44100, 44100);
  const auto out = resample(in, 44100, 22050);
  // One second in at 44100 should come out as about 22050 samples; 2 samples of slack allow for
  // the resampler's edges.
  EXPECT_NEAR(double(out.size()), 22050, 2);
  // 441 Hz at 22050 samples per second: 50 samples per period, as many rising zero crossings as periods.
  int crossings = 0;
  // The first and last 1000 samples are skipped to avoid edge effects; 20000 samples at 50 per
  // period hold 400 periods.
  for (std::size_t i = 1000; i < 21000; ++i) crossings += out[i - 1] < 0 && out[i] >= 0;
  EXPECT_EQ(crossings, 400);
  // A sine of amplitude 12000 has an RMS near 8485; the level must stay within 100 of the input's.
  EXPECT_NEAR(rms(std::span(out).subspan(1000, 20000)), rms(in), 100);
  // Equal rates must return the samples unchanged.
  EXPECT_EQ(resample(in, 22050, 22050), in);
}

// Signal-to-noise ratio of `got` against `want`, in dB, over their common length.
double snr(std::span<const std::int16_t> want, std::span<const std::int16_t> got) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
    signal += double(want[i]) * want[i];
    noise += (double(want[i]) - got[i]) * (double(want[i]) - got[i]);
  }
  // Ten times log10 of the power ratio: a noise power one hundredth of the signal gives 20 dB.
  return 10 * std::log10(signal / noise);
}

// Export to WAV through a file, and import again.
std::vector<std::int16_t> roundTrip(const Bytes& sfx, const testsupport::TempDir& dir) {
  std::string error;
  // EXPECT rather than ASSERT, as ASSERT cannot return from a helper that returns a value.
  EXPECT_TRUE(soundEffectToWav(sfx, dir / "s.wav", error)) << error;
  const Bytes wavFile = testsupport::readFile(dir / "s.wav");
  const core::Conversion back = wavToSoundEffect(wavFile);
  EXPECT_TRUE(back.ok) << back.error;
  // files[0] is read only when the conversion succeeded; otherwise an empty vector makes the
  // caller's size check fail.
  return back.ok ? sound::decodeSoundEffect(back.files[0].bytes) : std::vector<std::int16_t>{};
}

// A second of plucked notes, rising: a sound with attacks and decays, as the
// game's effects have.
std::vector<std::int16_t> pluckedNotes(std::uint32_t rate) {
  std::vector<std::int16_t> s(rate);
  const double notes[] = {262, 330, 392, 523};
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Quarter of the second, 0 to 3: with 22050 samples, i = 6000 gives 6000 * 4 / 22050 = 1.
    const std::size_t note = i * 4 / s.size();
    // t restarts at 0 for each note, so each starts at full level and decays by exp(-6t); for i =
    // 6000, t = (6000 - 5512) / 22050.
    const double t = double(i - note * s.size() / 4) / rate;
    s[i] = std::int16_t(10000 * std::exp(-6 * t) * std::sin(2 * M_PI * notes[note] * t));
  }
  return s;
}

TEST(SoundRoundTrip, DiffersFromTheExportOnlyByOneMoreEncoding) {
  testsupport::TempDir dir;
  const std::vector<std::int16_t> source = pluckedNotes(22050);
  const Bytes once = sound::writeSoundEffect(source);
  const auto exported = sound::decodeSoundEffect(once);
  // What one more encoding of the exported sound costs, measured directly...
  const double oneMore = snr(exported, sound::decodeSoundEffect(sound::writeSoundEffect(exported)));
  // ...and what the trip through the WAV file and the import costs.
  const auto back = roundTrip(once, dir);
  ASSERT_EQ(back.size(), exported.size());
  // The round trip must cost what one more encoding costs, within 1 dB, so the WAV export and
  // import add almost nothing of their own.
  EXPECT_NEAR(snr(exported, back), oneMore, 1.0);
  // Against the tune itself, the round trip stays near a single encoding's quality.
  EXPECT_GT(snr(source, back), snr(source, exported) - 3.0);
}

TEST(SoundRoundTrip, TheExportedWavIsTheOneTheConverterWrites) {
  testsupport::TempDir dir;
  // Besides a normal sound, the fixtures cover a rejected frame and a file with no frames.
  for (const char* name : {"speech", "badframe", "empty"}) {
    SCOPED_TRACE(name);
    std::string error;
    const Bytes sfx = testsupport::readFile(testsupport::fixture(std::string("sound/") + name + ".sfx"));
    ASSERT_TRUE(soundEffectToWav(sfx, dir / "out.wav", error)) << error;
    // Byte for byte, header included.
    EXPECT_EQ(testsupport::readFile(dir / "out.wav"),
              testsupport::readFile(testsupport::fixture(std::string("sound/") + name + ".sfx.wav")));
  }
}

TEST(SoundRoundTrip, ARateOtherThanTheGamesIsResampled) {
  // Down from a higher rate and up from a lower one.
  for (const std::uint32_t rate : {44100u, 8000u}) {
    SCOPED_TRACE(rate);
    Bytes data;
    // One second of a 300 Hz tone at the source rate, as 16-bit little-endian bytes.
    for (std::int16_t v : sine(300, rate, rate)) put16(data, std::uint16_t(v));
    const core::Conversion c = wavToSoundEffect(wav(1, 1, rate, 16, data));
    ASSERT_TRUE(c.ok) << c.error;
    // The note names the source rate, so it differs per case.
    EXPECT_EQ(c.note, "resampled from " + std::to_string(rate) + " Hz");
    const sound::SoundEffectHeader header = sound::readSoundEffectHeader(c.files[0].bytes);
    EXPECT_EQ(header.sampleRate, 22050u);
    EXPECT_TRUE(header.isMono());
    // One second at 22050: 138 frames of 160 samples (the last padded).
    EXPECT_EQ(sound::frameCount(c.files[0].bytes.size()), 138u);
  }
}

}  // namespace
}  // namespace zen::sound
