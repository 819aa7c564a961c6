/*
 * Writes each member into a temporary output file and later gives it its name, either on the
 * calling thread or on worker threads fed from a shared queue. add() puts every member on
 * m_inOrder and only large accepted ones on m_queue as well. work() takes jobs from m_queue,
 * writes them through its own reader of the archive's descriptor and marks them done under
 * m_mutex. next() waits for the oldest job, so results come back in archive order whatever
 * finishes first, and stop() sets m_cancel so decoding in progress ends early before the workers
 * are joined.
 */
#include "tools/arcex/member_writers.h"

#include <algorithm>
#include <cerrno>
#include <span>

#include "archive/byte_stream.h"
#include "core/open_file_reader.h"

namespace zen::arcex {

using archive::PakEntry;

namespace {

constexpr std::size_t kCopyBlock = 256 * 1024;

// Copies `size` bytes from the archive's current position, in blocks of at most kCopyBlock; a
// member under that size gets a buffer of only its own size. A short read fills `o` itself with
// the system's error, or EIO when the stream simply ended. A failed write returns false with
// `o.what` still Done, which tells the caller to report the output file's error instead.
bool copyStored(std::FILE* archive, core::OutputFile& out, std::uint64_t size, Outcome& o) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyBlock)));
  while (size) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, block.size()));
    if (std::fread(block.data(), 1, n, archive) != n) {
      o.what = Extracted::CannotRead;
      o.reason = core::systemErrorText(std::ferror(archive) ? errno : EIO);
      return false;
    }
    if (!out.write(std::span(block).first(n))) return false;
    size -= n;
  }
  return true;
}

// Writes the member (found extractable) into a temporary file in the current
// folder; the part of extracting that can run beside other members. A
// decode error keeps the output: what was decoded (nothing, as the stream's
// header is checked first) takes the name all the same. `cancel` stops the
// decoding early; the result is then thrown away.
Written writeMember(std::FILE* archive, const PakEntry& entry, const std::atomic<bool>& cancel) {
  Written w{entry, {}, nullptr};
  Outcome& o = w.o;
  auto out = std::make_unique<core::OutputFile>(entry.name);
  if (!out->isOpen()) return {entry, {Extracted::CannotCreate, 0, out->errorText()}, nullptr};
  if (std::fseek(archive, entry.offset, SEEK_SET) != 0) return {entry, {Extracted::CannotRead, 0, core::systemErrorText(errno)}, nullptr};

  const auto originalSize = static_cast<std::uint64_t>(entry.originalSize);
  if (entry.isStored()) {
    if (!copyStored(archive, *out, originalSize, o)) {
      if (o.what == Extracted::Done) o = {Extracted::CannotWrite, 0, out->errorText()};
      return w;
    }
    o.produced = originalSize;
  } else {
    // The stream is read as far as it goes (not only its packed size), and
    // decoded in blocks straight into the file.
    archive::FileStream source(archive);
    const archive::ExplodeResult result =
        archive::explodeStream(source, originalSize, [&](auto block) { return !cancel && out->write(block); });
    if (result.error != archive::ExplodeError::None) {
      w.o = {Extracted::DecodeError, result.produced, {}, result.error};
      w.out = std::move(out);
      return w;
    }
    if (result.sinkStopped) return {entry, {Extracted::CannotWrite, 0, out->errorText()}, nullptr};
    o.produced = result.produced;
  }
  w.out = std::move(out);
  return w;
}

}  // namespace

Outcome nameMember(Written& w) {
  if (!w.out) return w.o;
  // The file is committed before the outcome is checked, so a member that hit a decode error still
  // takes its name, and its commit result is ignored. A member that gave fewer bytes than its
  // original size, such as 13 of 20, becomes Short.
  const bool named = w.out->commit();
  if (w.o.what == Extracted::DecodeError) return w.o;
  if (!named) return {Extracted::CannotWrite, 0, w.out->errorText()};
  if (w.o.produced < static_cast<std::uint64_t>(w.entry.originalSize)) w.o.what = Extracted::Short;
  return w.o;
}

MemberWriters::MemberWriters(std::FILE* archive, unsigned workers) : m_archive(archive) {
  // Workers start only when more than one is asked for; with 0 or 1, m_threads stays empty and
  // add() writes every member on the calling thread.
  for (unsigned i = 0; i < workers && workers > 1; ++i) m_threads.emplace_back([this] { work(); });
}

void MemberWriters::add(const PakEntry& entry, Extracted refused) {
  auto job = std::make_shared<Job>();
  if (refused != Extracted::Done) {
    job->written = Written{entry, {refused, 0, {}, archive::ExplodeError::None}, nullptr};
    job->done = true;
  } else if (m_threads.empty() || static_cast<std::uint64_t>(entry.originalSize) < kHandedOver) {
    job->written = writeMember(m_archive, entry, m_cancel);
    job->done = true;
  } else {
    job->written.entry = entry;
  }
  std::lock_guard lock(m_mutex);
  m_inOrder.push_back(job);
  if (!job->done) {
    m_queue.push_back(job);
    m_wake.notify_one();
  }
}

Written MemberWriters::next() {
  std::unique_lock lock(m_mutex);
  const std::shared_ptr<Job> job = m_inOrder.front();
  // Waits for this particular job, the oldest, not for any job; the deque must not be empty, so
  // callers check empty() first.
  m_done.wait(lock, [&] { return job->done; });
  m_inOrder.pop_front();
  return std::move(job->written);
}

void MemberWriters::stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_cancel = true;
    m_queue.clear();
    m_wake.notify_all();
  }
  for (std::thread& t : m_threads) t.join();
  m_threads.clear();
  m_inOrder.clear();
}

void MemberWriters::work() {
  // Each worker builds its own reader from the descriptor, so its position is independent of the
  // caller's stream and of the other workers. errno is saved at once, because if that reader could
  // not be made, its error becomes the reason given for every job this worker takes.
  const core::StdioFile archive = core::readerOfOpenFile(::fileno(m_archive));
  const int openError = errno;
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
      if (m_stopping) return;
      job = m_queue.front();
      m_queue.pop_front();
    }
    Written w = archive ? writeMember(archive.get(), job->written.entry, m_cancel)
                        : Written{job->written.entry, {Extracted::CannotRead, 0, core::systemErrorText(openError)}, nullptr};
    std::lock_guard lock(m_mutex);
    job->written = std::move(w);
    job->done = true;
    m_done.notify_all();
  }
}

}  // namespace zen::arcex
