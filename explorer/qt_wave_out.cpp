#include "explorer/qt_wave_out.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>

namespace zen::explorer {

namespace {

constexpr int kPumpIntervalMs = 10;
// The last bytes fed: a stream whose room has not grown for this long is
// stalled below the prebuffer and is started...
constexpr qint64 kStallMs = 150;
// ...and the device stops waiting for the server this long after their play
// time (the null sink alone takes up to two seconds to wake).
constexpr qint64 kDrainMarginMs = 3000;
constexpr std::uint64_t kNoTail = ~std::uint64_t{0};
constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kIeeeFloat = 3;

// The sink's sample format for a wave format; Unknown when it has none.
QAudioFormat::SampleFormat sampleFormat(const core::WaveFormat& f) {
  if (f.formatTag == kPcm) {
    switch (f.bitsPerSample) {
      case 8: return QAudioFormat::UInt8;
      case 16: return QAudioFormat::Int16;
      case 32: return QAudioFormat::Int32;
      default: return QAudioFormat::Unknown;
    }
  }
  if (f.formatTag == kIeeeFloat && f.bitsPerSample == 32) return QAudioFormat::Float;
  return QAudioFormat::Unknown;
}

}  // namespace

QtWaveOut::QtWaveOut(QObject* parent) : QObject(parent) {
  m_timer.setInterval(kPumpIntervalMs);
  connect(&m_timer, &QTimer::timeout, this, &QtWaveOut::pump);
}

QtWaveOut::~QtWaveOut() {
  if (m_sink) m_sink->stop();
}

int QtWaveOut::open(const core::WaveFormat& format, std::function<void(int)> bufferDone) {
  if (m_sink) return core::wave_error::kError;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return core::wave_error::kNoDevice;
  QAudioFormat qf;
  qf.setSampleFormat(sampleFormat(format));
  qf.setChannelCount(format.channels);
  qf.setSampleRate(static_cast<int>(std::min<std::uint32_t>(format.samplesPerSec, INT32_MAX)));
  if (qf.sampleFormat() == QAudioFormat::Unknown || format.channels == 0 || format.samplesPerSec == 0 ||
      !device.isFormatSupported(qf))
    return core::wave_error::kBadFormat;
  m_sink = std::make_unique<QAudioSink>(device, qf);
  m_input = m_sink->start();
  if (!m_input || m_sink->error() != QAudio::NoError) {
    m_sink.reset();
    m_input = nullptr;
    return core::wave_error::kNoDevice;
  }
  m_bufferDone = std::move(bufferDone);
  m_queue.clear();
  m_queuedBytes = m_fedBytes = 0;
  m_tailFedBytes = kNoTail;
  m_paused = false;
  m_timer.start();
  return core::wave_error::kNone;
}

int QtWaveOut::write(int number, const std::uint8_t* data, std::uint32_t size) {
  if (!m_sink) return core::wave_error::kBadDevice;
  m_queuedBytes += size;
  m_queue.push_back({number, data, size, 0, m_queuedBytes});
  pump();  // the first bytes go to the sink at once
  return core::wave_error::kNone;
}

std::uint64_t QtWaveOut::playedBytes() const {
  if (!m_sink) return 0;
  const auto played = m_sink->format().bytesForDuration(m_sink->processedUSecs());
  return std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<qint32>(played, 0)), m_fedBytes);
}

void QtWaveOut::pump() {
  if (!m_sink || !m_input) return;
  // Feed what the sink has room for, in queue order.
  for (Queued& q : m_queue) {
    if (q.fed == q.size) continue;
    const qsizetype room = m_sink->bytesFree();
    if (room <= 0) break;
    const qint64 put = m_input->write(reinterpret_cast<const char*>(q.data) + q.fed,
                                      std::min<qint64>(room, q.size - q.fed));
    if (put <= 0) break;
    q.fed += static_cast<std::uint32_t>(put);
    m_fedBytes += static_cast<std::uint64_t>(put);
    if (q.fed < q.size) break;
  }
  // Report the buffers played: one followed by another by the sink's clock,
  // the last one queued once the server has played everything out.
  const std::uint64_t played = playedBytes();
  const bool allFed = !m_queue.empty() && m_queue.back().fed == m_queue.back().size;
  const bool tailDone = allFed && tailPlayed(played);
  while (!m_queue.empty() && m_queue.front().fed == m_queue.front().size &&
         (tailDone || (m_queue.size() > 1 && m_queue.front().endsAt <= played))) {
    const int number = m_queue.front().number;
    m_queue.pop_front();
    if (m_bufferDone) m_bufferDone(number);
  }
}

bool QtWaveOut::tailPlayed(std::uint64_t played) {
  if (m_paused) return false;
  const qsizetype room = m_sink->bytesFree();
  if (m_tailFedBytes != m_fedBytes) {
    // More was fed since the last look: the wait starts afresh, bounded by
    // the play time of what the server may not have played yet (the played
    // time runs ahead, but the server holds at most its buffer).
    const QAudioFormat f = m_sink->format();
    const std::uint64_t bytesPerSec = std::max<std::uint64_t>(
        std::uint64_t(std::max(f.sampleRate(), 1)) * std::uint64_t(std::max(f.bytesPerFrame(), 1)), 1);
    const std::uint64_t unplayed =
        std::max<std::uint64_t>(m_fedBytes - played, std::uint64_t(std::max<qsizetype>(m_sink->bufferSize(), 0)));
    m_tailFedBytes = m_fedBytes;
    m_tailClock.start();
    m_tailLimitMs = static_cast<qint64>(std::min<std::uint64_t>(unplayed * 1000 / bytesPerSec, INT32_MAX)) + kDrainMarginMs;
    m_tailStarted = false;
    m_lastFree = room;
    m_lastProgressMs = 0;
  }
  // The drain completed (or the server let go of the stream).
  const QAudio::State state = m_sink->state();
  if (state == QAudio::IdleState || state == QAudio::StoppedState) return true;
  const qint64 elapsed = m_tailClock.elapsed();
  if (elapsed >= m_tailLimitMs) return true;  // the server reports nothing: stop waiting
  if (room != m_lastFree) {
    m_lastFree = room;
    m_lastProgressMs = elapsed;
  }
  // Nothing read since the stream began, or no progress for a while: the
  // stream waits for a prebuffer that will not fill. Start it.
  const bool nothingRead = std::uint64_t(std::max<qsizetype>(room, 0)) + m_fedBytes <=
                           std::uint64_t(std::max<qsizetype>(m_sink->bufferSize(), 0));
  if (!m_tailStarted && (nothingRead || elapsed - m_lastProgressMs >= kStallMs)) {
    m_tailStarted = true;
    m_sink->suspend();
    m_sink->resume();
  }
  return false;
}

void QtWaveOut::returnAll() {
  std::deque<Queued> queued;
  queued.swap(m_queue);
  for (const Queued& q : queued)
    if (m_bufferDone) m_bufferDone(q.number);
}

int QtWaveOut::reset() {
  if (!m_sink) return core::wave_error::kBadDevice;
  // Drop what the sink holds and start an empty stream; every buffer returns.
  m_sink->stop();
  m_input = m_sink->start();
  m_queuedBytes = m_fedBytes = 0;
  m_tailFedBytes = kNoTail;
  m_paused = false;
  returnAll();
  return m_input ? core::wave_error::kNone : core::wave_error::kError;
}

int QtWaveOut::pause() {
  if (!m_sink) return core::wave_error::kBadDevice;
  m_paused = true;
  m_sink->suspend();
  return core::wave_error::kNone;
}

int QtWaveOut::restart() {
  if (!m_sink) return core::wave_error::kBadDevice;
  m_paused = false;
  m_sink->resume();
  m_tailFedBytes = kNoTail;  // a wait for the last bytes starts afresh
  return core::wave_error::kNone;
}

int QtWaveOut::close() {
  if (!m_sink) return core::wave_error::kBadDevice;
  if (!m_queue.empty()) return core::wave_error::kStillPlaying;
  m_timer.stop();
  m_sink->stop();
  m_sink.reset();
  m_input = nullptr;
  m_bufferDone = nullptr;
  return core::wave_error::kNone;
}

std::optional<std::uint32_t> QtWaveOut::position() const {
  if (!m_sink) return std::nullopt;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(playedBytes(), UINT32_MAX));
}

}  // namespace zen::explorer
