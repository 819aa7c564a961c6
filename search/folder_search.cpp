/*
 * Walks a folder tree on one thread and hands each regular file, as an open descriptor, to a
 * bounded queue that a pool of worker threads drains, each searching one file at a time. TreeWalk
 * keeps a stack of open folders and visits their names in sorted order. Reporter puts every hit
 * and progress call behind one mutex. The walk must end before the queue is closed, and the
 * workers are joined before the reporter and the queue go away.
 */
#include "search/folder_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/usable_cores.h"
#include "search/file_search.h"

namespace zen::search {
namespace {

// Carries an open descriptor of one regular file: once it is pushed, the worker that pops it
// closes it.
struct FileTask {
  int fd = -1;
  std::string path, name;
};

// Hands results and progress on one call at a time, and nothing once stopped.
class Reporter {
 public:
  Reporter(const FolderSearch::Callbacks& callbacks, const std::atomic<bool>& stop)
      : m_callbacks(callbacks), m_stop(stop) {}

  // The stop check is made under the same lock as the callback, which is why no callback runs once
  // stop has been seen.
  void hit(SearchHit hit) {
    std::lock_guard lock(m_mutex);
    if (m_stop.load()) return;
    ++m_progress.hits;
    if (m_callbacks.hit) m_callbacks.hit(std::move(hit));
  }
  // A skipped item is a hit with no members, size 0, no offset and the reason in its last field,
  // so it counts toward hits too.
  void skipped(std::string path, std::string why) {
    hit(SearchHit{std::move(path), {}, core::FileCategory::Other, 0, std::nullopt, std::move(why)});
  }
  void fileFound() { update([](SearchProgress& p) { ++p.filesFound; }); }
  void fileDone() { update([](SearchProgress& p) { ++p.filesDone; }); }
  void walkDone() { update([](SearchProgress& p) { p.walkDone = true; }); }

 private:
  // The counters change even after stop, but progress is then no longer reported.
  template <typename Change>
  void update(Change change) {
    std::lock_guard lock(m_mutex);
    change(m_progress);
    if (!m_stop.load() && m_callbacks.progress) m_callbacks.progress(m_progress);
  }

  const FolderSearch::Callbacks& m_callbacks;
  const std::atomic<bool>& m_stop;
  std::mutex m_mutex;
  SearchProgress m_progress;
};

// The files waiting for a worker: the walk waits while it is full.
class TaskQueue {
 public:
  explicit TaskQueue(std::size_t capacity) : m_capacity(capacity) {}

  // False (the task not taken) once `stop` is set.
  bool push(FileTask task, const std::atomic<bool>& stop) {
    std::unique_lock lock(m_mutex);
    // Waits in 20 ms slices rather than without end, so a walk held by a full queue still notices
    // stop: nothing here wakes it when stop is set.
    while (m_tasks.size() >= m_capacity) {
      if (stop.load()) return false;
      m_notFull.wait_for(lock, std::chrono::milliseconds(20));
    }
    m_tasks.push_back(std::move(task));
    m_notEmpty.notify_one();
    return true;
  }
  // The next task; none once the queue is closed and empty.
  std::optional<FileTask> pop() {
    std::unique_lock lock(m_mutex);
    // Waits with no timeout: a worker leaves only through close(), so close must follow the last
    // push.
    m_notEmpty.wait(lock, [&] { return !m_tasks.empty() || m_closed; });
    if (m_tasks.empty()) return std::nullopt;
    FileTask task = std::move(m_tasks.front());
    m_tasks.pop_front();
    m_notFull.notify_one();
    return task;
  }
  void close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_notEmpty.notify_all();
  }

 private:
  std::size_t m_capacity;
  std::mutex m_mutex;
  std::condition_variable m_notFull, m_notEmpty;
  std::deque<FileTask> m_tasks;
  bool m_closed = false;
};

// The names in the folder open on `fd`, sorted; errno's reason on failure.
std::optional<std::vector<std::string>> folderNames(int fd, int& error) {
  // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is used
  // and the caller's fd stays open for openat.
  const int own = ::dup(fd);
  DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
  if (!dir) {
    error = errno;
    if (own >= 0) ::close(own);
    return std::nullopt;
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; resetting errno to 0 before each call is
  // what tells the two apart.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  error = errno;
  ::closedir(dir);
  if (error) return std::nullopt;
  // Sorted byte-wise, so the walk visits entries in a fixed order, e.g. "B" before "a".
  std::sort(names.begin(), names.end());
  return names;
}

std::string reason(int error) { return std::strerror(error); }

// What a file that is neither folder, regular file nor link is.
std::string specialFileReason(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO: not read";
  if (S_ISSOCK(mode)) return "a socket: not read";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device: not read";
  return "not a regular file: not read";
}

class TreeWalk {
 public:
  TreeWalk(const SearchLimits& limits, TaskQueue& queue, Reporter& reporter, const std::atomic<bool>& stop)
      : m_limits(limits), m_queue(queue), m_reporter(reporter), m_stop(stop) {}

  // Depth-first without recursion: m_levels is a stack of open folders, and the top one hands out
  // its next name. A folder is closed and popped once its names run out or stop is set, so every
  // level's descriptor is closed on each way out.
  void run(const std::string& root) {
    // No O_NOFOLLOW here, so a root that is a link is followed; only links inside the tree are
    // refused.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return m_reporter.skipped(root, "folder cannot be searched: " + reason(errno));
    // For the root "/" the stored path is empty, so a child shows as "/etc" rather than "//etc".
    enter(fd, root == "/" ? std::string() : root, root);
    while (!m_levels.empty()) {
      Level& level = m_levels.back();
      if (m_stop.load() || level.next == level.names.size()) {
        ::close(level.fd);
        m_levels.pop_back();
        continue;
      }
      const std::string& name = level.names[level.next++];
      visit(level.fd, name, level.path + "/" + name);
    }
  }

 private:
  struct Level {
    int fd;
    std::string path;  // without a trailing "/" ("" for the root folder "/")
    std::vector<std::string> names;
    std::size_t next = 0;
  };

  // Makes the folder open on `fd` the next one walked; it is closed here on failure.
  void enter(int fd, std::string path, const std::string& shown) {
    int error = 0;
    std::optional<std::vector<std::string>> names = folderNames(fd, error);
    if (!names) {
      ::close(fd);
      return m_reporter.skipped(shown, "folder cannot be read: " + reason(error));
    }
    m_levels.push_back({fd, std::move(path), std::move(*names)});
  }

  // Classifies one entry without following links. It enters folders within the depth limit, queues
  // regular files and reports anything else as skipped.
  void visit(int folder, const std::string& name, const std::string& path) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      return m_reporter.skipped(path, "cannot be read: " + reason(errno));
    if (S_ISLNK(info.st_mode)) return m_reporter.skipped(path, "a symbolic link: not followed");
    if (S_ISDIR(info.st_mode)) {
      // The root counts as one level, so with folderDepth 256 a folder 256 levels below the root
      // is still entered and one 257 levels down is skipped.
      if (m_levels.size() > m_limits.folderDepth)
        return m_reporter.skipped(path, "folder nested too deep: not searched");
      // O_NOFOLLOW refuses a link swapped in since fstatat.
      const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return m_reporter.skipped(path, "folder cannot be read: " + reason(errno));
      return enter(fd, path, path);
    }
    if (!S_ISREG(info.st_mode)) return m_reporter.skipped(path, specialFileReason(info.st_mode));
    // Non-blocking: should a FIFO take the name since fstatat, opening it does not wait.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return m_reporter.skipped(path, "cannot be read: " + reason(errno));
    // Checked again on the open descriptor, since the name may have changed kind between fstatat
    // and openat.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return m_reporter.skipped(path, "not a regular file: not read");
    }
    m_reporter.fileFound();
    // The push fails only once stop is set; the descriptor was then not handed over and is closed
    // here.
    if (!m_queue.push({fd, path, name}, m_stop)) ::close(fd);
  }

  const SearchLimits& m_limits;
  TaskQueue& m_queue;
  Reporter& m_reporter;
  const std::atomic<bool>& m_stop;
  std::vector<Level> m_levels;
};

}  // namespace

void FolderSearch::run(const std::string& root, const Callbacks& callbacks, const std::atomic<bool>& stop) const {
  // Zero threads means one per usable core. The queue holds four files per worker plus 16, e.g. 8
  // workers allow 48 waiting files.
  const unsigned threads = m_limits.threads ? m_limits.threads : core::usableCores();
  Reporter reporter(callbacks, stop);
  TaskQueue queue(4 * threads + 16);
  const HitSink toReporter = [&](SearchHit hit) { reporter.hit(std::move(hit)); };
  {
    // Declared after reporter and queue, so the jthreads are joined when this block ends, before
    // the objects they use by reference are destroyed.
    std::vector<std::jthread> workers;
    for (unsigned i = 0; i < threads; ++i)
      workers.emplace_back([&] {
        while (std::optional<FileTask> task = queue.pop()) {
          // After stop, tasks left in the queue are still popped, only to close their descriptors
          // and count them done.
          if (!stop.load()) searchFile(task->fd, task->path, task->name, m_query, m_limits, stop, toReporter);
          ::close(task->fd);
          reporter.fileDone();
        }
      });
    TreeWalk(m_limits, queue, reporter, stop).run(root);
    // Closing lets the workers drain the remaining tasks and then leave pop with no task.
    queue.close();
    reporter.walkDone();
  }  // the workers end here
}

}  // namespace zen::search
