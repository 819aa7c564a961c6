/*
 * Plays a wave file through a WaveOut device by streaming its data chunk through kBufferCount
 * rotating buffers. OpenFile reads the file's layout and sizes the buffers; Play opens the device
 * and queues one fill message per buffer, and each buffer the device hands back is turned into a
 * queued bufferDone call that reads and writes the next block. A serial number, raised on every
 * open and forced close, lets bufferDone discard notices from earlier playbacks. Play needs an
 * attached window, and the window's destruction detaches the player. Failures are thrown as
 * WavPlayerError, numbered as a base plus a code.
 */
#include "explorer/wav_player.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "explorer/qt_wave_out.h"
#include "sound/riff_reader.h"
#include "sound/wave_file.h"

namespace zen::explorer {

namespace {

// Indexed directly by the code given to raise, so the entries must stay in the order of the code
// values; index 0 is empty.
constexpr const char* kDescriptions[] = {
    "",
    "Class not ready; call attach method first.",
    "Unable to open file.",
    "Not a Wave file.",
    "Unable to retrieve format chunk",
    "Error reading format",
    "No Wave File Open",
    "Insufficient memory",
    "Position out of range",
    "No wave file playing",
    "Buffer time out of range, choose a number of second between 0.001 and 10",
};
using namespace sound::wav_player_error;

// Upper bound on the device error text kept in a WavPlayerError.
constexpr std::size_t kMaxDeviceText = 260;

// Falls back to the fixed name when there is no application object or its file name is empty.
std::string errorSource() {
  std::string program = "ZentharRipper";
  if (QCoreApplication::instance()) {
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!name.isEmpty()) program = name.toStdString();
  }
  return program + ".cWavePlayer";
}

}  // namespace

// Without a supplied device the player makes and owns a QtWaveOut; a supplied device is only
// borrowed.
cWavPlayer::cWavPlayer(QObject* parent, core::WaveOut* device) : QObject(parent), m_device(device) {
  if (!m_device) {
    m_ownDevice = std::make_unique<QtWaveOut>();
    m_device = m_ownDevice.get();
  }
}

// Detach may throw through finishDevice or disconnect, and an exception escaping a destructor
// would terminate the program.
cWavPlayer::~cWavPlayer() {
  try {
    Detach();
  } catch (...) {  // ending the player ignores failures
  }
}

void cWavPlayer::raise(int code) const {
  throw WavPlayerError(WavPlayerError::kWavPlayerErrorBase + code, errorSource(), kDescriptions[code]);
}

void cWavPlayer::raiseDevice(int deviceCode) const {
  std::string text = core::waveOutErrorText(deviceCode);
  // find returns npos when there is no NUL, so the text is then cut at kMaxDeviceText characters.
  text = text.substr(0, std::min(text.find('\0'), kMaxDeviceText));
  throw WavPlayerError(WavPlayerError::kDeviceErrorBase + deviceCode, errorSource(), text);
}

void cWavPlayer::requireFile() const {
  if (!m_file) raise(kNoFile);
}

// ---- attaching

void cWavPlayer::Attach(QWidget* hwnd) {
  // Drops the old window's connections so its destruction no longer detaches this player.
  if (m_window) disconnect(m_window, nullptr, this, nullptr);
  m_window = hwnd;
  // The window's destruction detaches the player.
  if (m_window) connect(m_window, &QObject::destroyed, this, [this] { Detach(); });
}

void cWavPlayer::Detach() {
  if (!m_window) return;
  try {
    CloseFile();
  } catch (const WavPlayerError&) {
  }
  // A device still returning buffers is closed now: its messages would find no window.
  finishDevice(false);
  // Swapping with an empty vector releases the memory, which clear would keep.
  for (auto& buffer : m_buffers) std::vector<std::uint8_t>().swap(buffer);
  disconnect(m_window, nullptr, this, nullptr);
  m_window = nullptr;
}

// ---- the file

bool cWavPlayer::OpenFile(const std::string& path) {
  // The earlier file is closed even when the new path turns out to be empty or unreadable, so a
  // failed open leaves no file open.
  CloseFile();
  if (path.empty()) return false;
  auto file = sound::RiffReader::open(path);
  if (!file) raise(kCannotOpen);
  // The buffer size is derived from m_bufferLength, so setBufferLength must come before OpenFile
  // to take effect.
  const sound::WaveLayoutResult read = sound::readWaveLayout(*file, m_bufferLength);
  if (read.error != sound::wav_player_error::kNone) raise(read.error);
  const sound::WaveLayout& layout = read.layout;
  const std::size_t n = layout.bufferSize;

  // A device still returning the buffers of an earlier playback lets go of them first.
  finishDevice(true);
  for (auto& buffer : m_buffers) std::vector<std::uint8_t>().swap(buffer);
  try {
    for (auto& buffer : m_buffers) buffer.resize(n);
  } catch (const std::bad_alloc&) {
    for (auto& buffer : m_buffers) std::vector<std::uint8_t>().swap(buffer);
    raise(kNoMemory);
  }

  // Members change only after every step above succeeded.
  m_file = std::move(file);
  m_format = layout.format;
  m_dataStart = static_cast<std::uint32_t>(layout.dataStart);
  m_dataLength = layout.dataLength;
  m_startOffset = 0;
  m_bufferSize = layout.bufferSize;
  return true;
}

void cWavPlayer::CloseFile() {
  if (!m_file) return;
  StopPlay();
  closeReader();
}

void cWavPlayer::closeReader() {
  m_file.reset();
  m_dataStart = 0;
  m_dataLength = 0;
  m_startOffset = 0;
}

bool cWavPlayer::FileSeek(std::int32_t Position) {
  requireFile();
  if (Position < 0 || Position >= m_dataLength) raise(kOutOfRange);
  const std::uint64_t align = m_format.blockAlign ? m_format.blockAlign : 1;
  // Rounds up to a whole block, e.g. blockAlign 4 and Position 6 give offset 8, then the seek is
  // clamped to the file's size.
  const std::uint64_t offset = (std::uint64_t(Position) + align - 1) / align * align;
  m_file->seek(std::min<std::uint64_t>(m_dataStart + offset, m_file->fileSize()));
  return true;
}

// ---- playing

bool cWavPlayer::Play() {
  if (!m_window) raise(kNotAttached);
  requireFile();
  if (m_playing) return true;
  finishDevice(true);  // an earlier playback still closing ends now
  requireFile();       // (whoever heard its Complete may have closed the file)
  // The serial is captured as m_serial + 1 because m_serial is raised only once open succeeds; the
  // QPointer drops notices arriving after the player is gone.
  const int opened = m_device->open(m_format, [self = QPointer<cWavPlayer>(this), serial = m_serial + 1](int number) {
    // The device's notice becomes a message handled on the player's thread.
    if (self)
      QMetaObject::invokeMethod(self, [self, number, serial] { if (self) self->bufferDone(number, serial); },
                                Qt::QueuedConnection);
  });
  if (opened != core::wave_error::kNone) raiseDevice(opened);
  ++m_serial;
  m_deviceOpen = true;
  m_playing = true;
  // Data offset where playback starts; Position adds the device's played count to it.
  m_startOffset = static_cast<std::int32_t>(m_file->tell() - m_dataStart);
  // Nothing is written yet: each of these messages fills and queues one buffer.
  for (int number = 1; number <= kBufferCount; ++number) {
    QMetaObject::invokeMethod(this, [this, number, serial = m_serial] { bufferDone(number, serial); },
                              Qt::QueuedConnection);
  }
  return true;
}

void cWavPlayer::bufferDone(int number, std::uint64_t serial) {
  // Notices from a closed device, an older serial or an unknown buffer number are ignored.
  if (!m_window || !m_deviceOpen || serial != m_serial || number < 1 || number > kBufferCount) return;
  if (m_playing && m_file) {
    std::vector<std::uint8_t>& buffer = m_buffers[static_cast<std::size_t>(number - 1)];
    // E.g. dataStart 44, dataLength 1000 and tell 844 leave 200 bytes; with bufferSize 4096 only
    // 200 are read and this is the last block.
    const std::int64_t remaining = std::int64_t(m_dataStart) + m_dataLength - std::int64_t(m_file->tell());
    std::size_t want = m_bufferSize;
    if (std::int64_t(m_bufferSize) >= remaining) {
      want = static_cast<std::size_t>(std::max<std::int64_t>(remaining, 0));
      m_playing = false;  // the last block
    }
    const std::size_t got = m_file->read(buffer.data(), std::min(want, buffer.size()));
    if (got < want) m_playing = false;  // the file ended early: what was there has been played
    if (got > 0 && m_device->write(number, buffer.data(), static_cast<std::uint32_t>(got)) != core::wave_error::kNone)
      m_playing = false;  // a device that refuses a buffer ends the playback
  } else {
    m_playing = false;
  }
  if (!m_playing) {
    // Each returning buffer tries to close; only the last one succeeds.
    if (m_device->close() == core::wave_error::kNone) {
      m_deviceOpen = false;
      emit Complete();
    }
  }
}

// Reset before close hands the queued buffers back so the close can succeed; the serial increment
// makes their late notices stale.
void cWavPlayer::finishDevice(bool raiseComplete) {
  if (!m_deviceOpen) return;
  m_playing = false;
  m_device->reset();
  m_device->close();
  m_deviceOpen = false;
  ++m_serial;  // the returns still on their way belong to no playback
  if (raiseComplete) emit Complete();
}

void cWavPlayer::StopPlay() {
  // Only the position is kept here: after the reset, returning buffers reach bufferDone with
  // m_playing false, which closes the device and emits Complete.
  if (!m_playing) return;
  m_playing = false;
  try {
    // Seeks to the played position so a later Play resumes where the sound stopped.
    FileSeek(Position());
  } catch (const WavPlayerError&) {  // at the data's end there is nothing to seek to
  }
  m_device->reset();
}

void cWavPlayer::Pause(bool bState) {
  requireFile();
  // Needs an open device rather than m_playing, which is already false while the last blocks are
  // still sounding.
  if (!m_deviceOpen) raise(kNotPlaying);
  const int result = bState ? m_device->pause() : m_device->restart();
  if (result != core::wave_error::kNone) raiseDevice(result);
}

std::int32_t cWavPlayer::Position() const {
  const auto played = m_deviceOpen ? m_device->position() : std::nullopt;
  if (!played) return 0;
  // Clamped so a long file cannot overflow the 32-bit result.
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(m_startOffset) + *played, INT32_MAX));
}

bool cWavPlayer::Playing() const { return m_file && m_deviceOpen && m_device->position().has_value(); }

void cWavPlayer::setBufferLength(float seconds) {
  // Both bounds are exclusive, and NaN fails both comparisons, so it is rejected too.
  if (!(seconds > 0.001f && seconds < 10.0f)) raise(kBadBufferTime);
  m_bufferLength = seconds;
}

std::int32_t cWavPlayer::WaveFormatTag() const { requireFile(); return m_format.formatTag; }
std::int32_t cWavPlayer::SamplesPerSecond() const {
  requireFile();
  // The unsigned rate is clamped before narrowing to a signed 32-bit value.
  return static_cast<std::int32_t>(std::min<std::uint32_t>(m_format.samplesPerSec, INT32_MAX));
}
std::int32_t cWavPlayer::Channels() const { requireFile(); return m_format.channels; }
std::int32_t cWavPlayer::BitsPerSample() const { requireFile(); return m_format.bitsPerSample; }

}  // namespace zen::explorer
