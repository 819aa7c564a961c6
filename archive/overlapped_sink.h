#pragma once
// Overlaps the two halves of extracting a member: the decoder produces a
// block on the calling thread while a second thread checks and writes the
// block before it. Each block is copied into one of two buffers, so the
// decoder may reuse its own at once; put() waits only while both buffers
// are still being consumed. Memory stays two blocks whatever the member's
// size.
//
// One OverlappedSink serves a whole run, member after member:
//   sink.begin(consumer); sink.put(...)...; bool ok = sink.end();
// The consumer runs on the worker thread, one block at a time, in order; a
// consumer that returns false refuses every later block of the member.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace zen::archive {

class OverlappedSink {
 public:
  using Consumer = std::function<bool(std::span<const std::uint8_t>)>;

  OverlappedSink();
  ~OverlappedSink();  // waits for the current block, then stops the worker
  OverlappedSink(const OverlappedSink&) = delete;
  OverlappedSink& operator=(const OverlappedSink&) = delete;

  void begin(Consumer consumer);
  // Queues a copy of `block`; false once the consumer has refused a block.
  bool put(std::span<const std::uint8_t> block);
  // Waits until every queued block is consumed; false when one was refused.
  bool end();

 private:
  void work();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::uint8_t> m_buffers[2];
  bool m_full[2] = {false, false};  // queued and not yet consumed
  int m_nextPut = 0, m_nextTake = 0;
  Consumer m_consumer;
  bool m_refused = false;
  bool m_stopping = false;
  std::thread m_worker;  // last: starts once everything above exists
};

}  // namespace zen::archive
