#pragma once
// Extracting the members of one archive: each member is written into a
// temporary file in the current folder, by a worker thread per core for the
// large ones, and given its name in archive order by the caller.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/explode.h"
#include "archive/pak_directory.h"
#include "core/output_file.h"

namespace zen::arcex {

// What became of one member when extracting it.
enum class Extracted {
  Done,
  Short,  // the stream ended before the original size: what it gave is in place
  UnsafeName,
  NegativeSize,
  OutsideArchive,
  IsTheArchive,
  CannotRead,
  CannotCreate,
  CannotWrite,
  DecodeError
};

struct Outcome {
  Extracted what = Extracted::Done;
  std::uint64_t produced = 0;
  std::string reason;  // the system's words for a refused read or write
  archive::ExplodeError error = archive::ExplodeError::None;
};

// A member written to its temporary file, not yet under its name: `out` is
// set when the name is still to be given (the member came out, came out
// short, or hit a decode error).
struct Written {
  archive::PakEntry entry;
  Outcome o;
  std::unique_ptr<core::OutputFile> out;
};

// Gives a written member its name; members are named in archive order, so a
// later member of the same name replaces an earlier one, as it always has.
Outcome nameMember(Written& w);

// Members at least this large are worth handing to a worker.
inline constexpr std::uint64_t kHandedOver = 64 * 1024;

// Members are written by a worker per core while the main thread names them
// and prints their lines in archive order. At most kAhead members per worker
// wait written or queued, so memory stays bounded however many members
// there are. With one worker everything runs on the calling thread, and so
// do members too small to be worth handing over: for them, creating and
// naming the file, which the system does one at a time in a folder, costs
// more than decoding, and handing them to a worker would only add to it.
//
// Workers read the archive the caller opened, through its descriptor and a
// position of their own, never by its name: an updater or a save may have
// given the name to another file since its directory was read.
class MemberWriters {
 public:
  // `archive` is the caller's open archive; it must stay open while writers run.
  MemberWriters(std::FILE* archive, unsigned workers);
  ~MemberWriters() { stop(); }
  MemberWriters(const MemberWriters&) = delete;
  MemberWriters& operator=(const MemberWriters&) = delete;

  std::size_t ahead() const { return kAhead * std::max<std::size_t>(1, m_threads.size()); }

  // Queues a member: written at once on this thread (reading the caller's
  // stream) when it is refused, small or there are no workers, else by the
  // next free worker.
  void add(const archive::PakEntry& entry, Extracted refused);

  bool empty() const { return m_inOrder.empty(); }
  std::size_t queued() const { return m_inOrder.size(); }

  // The oldest member, once written.
  Written next();

  // Stops the workers; members not yet named are thrown away.
  void stop();

 private:
  static constexpr std::size_t kAhead = 2;
  struct Job {
    Written written;
    bool done = false;
  };

  void work();

  std::FILE* const m_archive;
  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  std::deque<std::shared_ptr<Job>> m_queue, m_inOrder;
  bool m_stopping = false;
  std::atomic<bool> m_cancel = false;
};

}  // namespace zen::arcex
