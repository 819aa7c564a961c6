#pragma once
// QtWaveOut: the wave output port on Qt Multimedia's QAudioSink (the sound
// server's default output). The sink runs in push mode: a timer of the
// owner's thread feeds the queued buffers into the sink's input device as
// it has room. A buffer followed by another is reported done once the sink's
// played time (`processedUSecs`) has passed its last byte; the last buffer
// queued waits for the server to have played the stream out.
//
// Notes on the sound server's sink (PulseAudio through Qt 6.4):
// - The stream starts only once the server's prebuffer is full; a sound
//   shorter than it never starts on its own, while `processedUSecs`, which
//   extrapolates from the last timing report, still runs up to everything
//   written. So the played time cannot tell that the end has been played.
// - When the server runs out of data it drains the stream, and the sink turns
//   `IdleState` once the drain completes: everything written has been played.
// - `resume` after `suspend` asks the server to start the stream now, prebuffer
//   or not; that starts a tail shorter than the prebuffer.
// - `stop` drops what the server has not played yet.
// So once every queued byte is in the sink, the device waits for `IdleState`
// (starting a stalled stream if need be) before returning the last buffer,
// and gives up after the unplayed duration plus a margin, so that a server
// that never reports progress cannot hold the buffers.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>

#include "core/ports/wave_out.h"

class QAudioSink;
class QIODevice;

namespace zen::explorer {

class QtWaveOut final : public QObject, public core::WaveOut {
  Q_OBJECT
 public:
  explicit QtWaveOut(QObject* parent = nullptr);
  ~QtWaveOut() override;

  int open(const core::WaveFormat& format, std::function<void(int)> bufferDone) override;
  int write(int number, const std::uint8_t* data, std::uint32_t size) override;
  int reset() override;
  int pause() override;
  int restart() override;
  int close() override;
  std::optional<std::uint32_t> position() const override;

 private:
  struct Queued {
    int number;
    const std::uint8_t* data;
    std::uint32_t size;
    std::uint32_t fed;     // bytes already handed to the sink
    std::uint64_t endsAt;  // stream offset just past its last byte
  };
  void pump();
  // With every queued byte in the sink: starts a stream stalled below the
  // prebuffer, and tells whether the server has played everything out.
  bool tailPlayed(std::uint64_t played);
  std::uint64_t playedBytes() const;
  void returnAll();

  std::unique_ptr<QAudioSink> m_sink;
  QIODevice* m_input = nullptr;
  QTimer m_timer;
  std::function<void(int)> m_bufferDone;
  std::deque<Queued> m_queue;
  std::uint64_t m_queuedBytes = 0;  // stream bytes written since open (or the last reset)
  std::uint64_t m_fedBytes = 0;     // of those, handed to the sink
  bool m_paused = false;
  // The wait for the last bytes fed: since when (restarted whenever more is
  // fed), how long at most, and the last server progress seen.
  QElapsedTimer m_tailClock;
  std::uint64_t m_tailFedBytes = 0;  // m_fedBytes when the wait began
  qint64 m_tailLimitMs = 0;
  bool m_tailStarted = false;        // the stream has been asked to start
  qsizetype m_lastFree = -1;         // the sink's room at the last progress
  qint64 m_lastProgressMs = 0;
};

}  // namespace zen::explorer
