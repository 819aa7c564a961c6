#pragma once
// A wave output device for tests: it records every call and the bytes of
// every buffer written, holds written buffers in a queue until the test
// plays them (`playNext`, `playAll`), and fails `open` when told to. Like a
// real device, `reset` returns every queued buffer and `close` refuses while
// buffers are queued. Position is the bytes of the buffers played.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/ports/wave_out.h"

namespace zen::testsupport {

class RecordingWaveOut final : public core::WaveOut {
 public:
  struct Written {
    int number;
    std::vector<std::uint8_t> bytes;
  };

  int failOpenWith = core::wave_error::kNone;  // a device code open answers with
  std::vector<core::WaveFormat> opened;         // the format of each open
  std::vector<Written> written;                 // every buffer, in order
  std::vector<std::string> calls;               // "open", "write", "reset", "close", "close refused", ...
  std::uint64_t playedBytes = 0;

  bool isOpen() const { return m_open; }
  std::size_t queued() const { return m_queue.size(); }
  std::vector<std::uint8_t> allBytes() const {
    std::vector<std::uint8_t> all;
    for (const auto& w : written) all.insert(all.end(), w.bytes.begin(), w.bytes.end());
    return all;
  }

  // Plays the oldest queued buffer; false when none is queued.
  bool playNext() {
    if (m_queue.empty()) return false;
    const Queued q = m_queue.front();
    m_queue.pop_front();
    playedBytes += q.size;
    m_done(q.number);
    return true;
  }
  void playAll() {
    while (playNext()) {
    }
  }

  int open(const core::WaveFormat& format, std::function<void(int)> bufferDone) override {
    calls.push_back("open");
    if (failOpenWith != core::wave_error::kNone) return failOpenWith;
    if (m_open) return core::wave_error::kError;
    opened.push_back(format);
    m_done = std::move(bufferDone);
    m_open = true;
    playedBytes = 0;
    return core::wave_error::kNone;
  }
  int write(int number, const std::uint8_t* data, std::uint32_t size) override {
    calls.push_back("write");
    if (!m_open) return core::wave_error::kBadDevice;
    written.push_back({number, std::vector<std::uint8_t>(data, data + size)});
    m_queue.push_back({number, size});
    return core::wave_error::kNone;
  }
  int reset() override {
    calls.push_back("reset");
    if (!m_open) return core::wave_error::kBadDevice;
    std::deque<Queued> returned;
    returned.swap(m_queue);
    for (const Queued& q : returned) m_done(q.number);
    playedBytes = 0;
    return core::wave_error::kNone;
  }
  int pause() override {
    calls.push_back("pause");
    return m_open ? core::wave_error::kNone : core::wave_error::kBadDevice;
  }
  int restart() override {
    calls.push_back("restart");
    return m_open ? core::wave_error::kNone : core::wave_error::kBadDevice;
  }
  int close() override {
    if (!m_open) return core::wave_error::kBadDevice;
    if (!m_queue.empty()) {
      calls.push_back("close refused");
      return core::wave_error::kStillPlaying;
    }
    calls.push_back("close");
    m_open = false;
    m_done = nullptr;
    return core::wave_error::kNone;
  }
  std::optional<std::uint32_t> position() const override {
    if (!m_open) return std::nullopt;
    return static_cast<std::uint32_t>(playedBytes);
  }

 private:
  struct Queued {
    int number;
    std::uint32_t size;
  };
  bool m_open = false;
  std::function<void(int)> m_done;
  std::deque<Queued> m_queue;
};

}  // namespace zen::testsupport
