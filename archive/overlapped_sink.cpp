/*
 * Passes blocks from the caller to a worker thread through two buffers used in turn. One mutex and
 * one condition variable guard the full flags, both indices and the refusal. put fills m_nextPut
 * and work drains m_nextTake, each alternating 0, 1, 0, so blocks are consumed in the order given.
 * begin calls end first, so a new consumer never receives an earlier member's blocks.
 */
#include "archive/overlapped_sink.h"

#include <algorithm>

namespace zen::archive {

OverlappedSink::OverlappedSink() : m_worker([this] { work(); }) {}

OverlappedSink::~OverlappedSink() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  m_worker.join();
}

void OverlappedSink::begin(Consumer consumer) {
  end();
  std::lock_guard lock(m_mutex);
  m_consumer = std::move(consumer);
  m_refused = false;
}

bool OverlappedSink::put(std::span<const std::uint8_t> block) {
  std::unique_lock lock(m_mutex);
  const int slot = m_nextPut;
  // Waits until this slot is free, or returns at once after a refusal.
  m_changed.wait(lock, [&] { return !m_full[slot] || m_refused; });
  if (m_refused) return false;
  lock.unlock();
  // The worker never touches a buffer that is not full: copy without the lock.
  m_buffers[slot].assign(block.begin(), block.end());
  lock.lock();
  m_full[slot] = true;
  m_nextPut = 1 - slot;
  lock.unlock();
  m_changed.notify_all();
  return true;
}

bool OverlappedSink::end() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] { return !m_full[0] && !m_full[1]; });
  return !m_refused;
}

void OverlappedSink::work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [&] { return m_full[m_nextTake] || m_stopping; });
    // When stopping, the worker first drains any full buffer.
    if (!m_full[m_nextTake]) return;  // stopping, and nothing left
    const int slot = m_nextTake;
    // After a refusal, slots are still emptied without calling the consumer, so put and end never
    // wait forever.
    const bool consume = !m_refused;
    lock.unlock();
    const bool accepted = consume && m_consumer(m_buffers[slot]);
    lock.lock();
    if (!accepted) m_refused = true;  // later blocks are dropped unread
    m_full[slot] = false;
    m_nextTake = 1 - slot;
    m_changed.notify_all();
  }
}

}  // namespace zen::archive
