#pragma once
// QtWaveOut: the wave output port on Qt Multimedia's QAudioSink (the sound
// server's default output). The sink runs in push mode: a timer of the
// owner's thread feeds the queued buffers into the sink's input device as
// it has room, and reports a buffer done once the sink's played time
// (`processedUSecs`, the server's playback clock) has passed its last byte.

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
  std::uint64_t playedBytes() const;
  void returnAll();

  std::unique_ptr<QAudioSink> m_sink;
  QIODevice* m_input = nullptr;
  QTimer m_timer;
  std::function<void(int)> m_bufferDone;
  std::deque<Queued> m_queue;
  std::uint64_t m_queuedBytes = 0;  // stream bytes written since open (or the last reset)
  std::uint64_t m_fedBytes = 0;     // of those, handed to the sink
};

}  // namespace zen::explorer
