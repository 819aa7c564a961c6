#pragma once
// A large member's pages decoded on a thread of their own, so that the
// window never waits for the decoder: asked for a page it does not hold yet,
// the source answers "not ready", decodes toward it, and calls `onReady`
// (on its own thread) once it holds it. A newer page asked for meanwhile
// takes the place of the older one at once, so a jump to the end and back
// never waits for the end. Reads of held pages only copy.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/byte_source.h"
#include "explorer/member_pages.h"

namespace zen::explorer {

class PagesInBackground final : public core::ByteSource {
 public:
  explicit PagesInBackground(std::unique_ptr<MemberPages> pages);
  ~PagesInBackground() override;
  PagesInBackground(const PagesInBackground&) = delete;
  PagesInBackground& operator=(const PagesInBackground&) = delete;

  // Called on the decoding thread when the last page asked for is held.
  void setOnReady(std::function<void()> onReady);

  std::uint64_t size() const override { return m_size; }
  bool readyAt(std::uint64_t offset, std::size_t count) override;
  // Copies a held page; one that is not held yet is decoded first, here.
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  struct Request {
    std::uint64_t offset = 0;
    std::size_t count = 0;
  };
  void work();

  const std::uint64_t m_size;
  std::mutex m_mutex;  // guards everything below, and m_pages while it works
  std::condition_variable m_wake;
  std::unique_ptr<MemberPages> m_pages;
  std::optional<Request> m_wanted;
  std::function<void()> m_onReady;
  bool m_stopping = false;
  std::thread m_thread;
};

}  // namespace zen::explorer
