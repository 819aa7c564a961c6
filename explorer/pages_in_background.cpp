/*
 * Wraps MemberPages as a byte source decoded on one worker thread. readyAt records the latest
 * wanted range and wakes the worker, work steps the pages toward it under the shared mutex and
 * calls onReady once it is held, and the destructor stops and joins the worker.
 */
#include "explorer/pages_in_background.h"

namespace zen::explorer {

// The size is read from `pages` before the move, and the thread is declared and started last,
// after every member work touches exists.
PagesInBackground::PagesInBackground(std::unique_ptr<MemberPages> pages)
    : m_size(pages->size()), m_pages(std::move(pages)), m_thread([this] { work(); }) {}

PagesInBackground::~PagesInBackground() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void PagesInBackground::setOnReady(std::function<void()> onReady) {
  std::lock_guard lock(m_mutex);
  m_onReady = std::move(onReady);
}

bool PagesInBackground::readyAt(std::uint64_t offset, std::size_t count) {
  std::lock_guard lock(m_mutex);
  if (m_pages->holds(offset, count)) return true;
  m_wanted = Request{offset, count};
  m_wake.notify_all();
  return false;
}

std::size_t PagesInBackground::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  std::lock_guard lock(m_mutex);
  return m_pages->read(offset, into);
}

void PagesInBackground::work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return m_stopping || m_wanted; });
    if (m_stopping) return;
    // A step at a time, the lock let go between steps: a newer request
    // replaces this one, and readers of held pages never wait long.
    const Request wanted = *m_wanted;
    if (!m_pages->holds(wanted.offset, wanted.count)) {
      m_pages->stepToward(wanted.offset, wanted.count);
      lock.unlock();
      std::this_thread::yield();
      lock.lock();
      continue;
    }
    m_wanted.reset();
    // The callback is copied and then run without the lock, so it can call readyAt or read itself
    // without deadlocking.
    if (const std::function<void()> onReady = m_onReady) {
      lock.unlock();
      onReady();
      lock.lock();
    }
  }
}

}  // namespace zen::explorer
