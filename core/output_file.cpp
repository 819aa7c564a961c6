#include "core/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

namespace zen::core {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
// A piece at least this large goes straight to the file when nothing waits in
// the buffer: writers of large blocks never touch the buffer.
constexpr std::size_t kDirectWrite = 64 * 1024;

// Temporary names that a fatal signal must not leave behind. Each slot is
// claimed, filled, then published; the handler reads only published slots
// and calls nothing but unlink, which is safe in a signal handler.
constexpr int kSlotCount = 64;
constexpr std::size_t kSlotPathSize = 4096;
struct TempSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 published
  char path[kSlotPathSize];
};
// Constant-initialized: no start-up code, and no page is touched until a slot is.
constinit std::array<TempSlot, kSlotCount> g_slots{};

// Threads between making a temporary name and publishing it. The handler,
// running on whichever thread the signal reached, first stops new names
// (g_dying), then waits for those in the making, so none is missed.
constinit std::atomic<int> g_naming{0};
constinit std::atomic<bool> g_dying{false};

extern "C" void removeTempFilesAndDie(int signal) {
  g_dying.store(true);
  for (long spins = 0; g_naming.load() > 0 && spins < 100'000'000; ++spins) {
  }
  for (TempSlot& slot : g_slots)
    if (slot.state.load() == 2) ::unlink(slot.path);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Installs the handler for the three ending signals once, and only where the
// program left them at their default action (a GUI toolkit may own them).
// A write past the file size limit (ulimit -f) would end the program with
// SIGXFSZ and leave the temporary file; ignored, the write fails with EFBIG
// ("File too large") and the file is cleaned up like any failed write.
void installSignalCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::signal(SIGXFSZ, SIG_IGN);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction current{};
      if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction action{};
      action.sa_handler = removeTempFilesAndDie;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
    }
  });
}

int claimSlot(const std::string& path) {
  if (path.size() >= kSlotPathSize) return -1;
  for (int i = 0; i < kSlotCount; ++i) {
    int expected = 0;
    if (g_slots[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
      g_slots[i].state.store(2);
      return i;
    }
  }
  return -1;  // more files open at once than slots: written safely, just not cleaned on a signal
}

void releaseSlot(int slot) {
  if (slot >= 0) g_slots[slot].state.store(0);
}

// The permissions a plainly created file would get: 0666 less the umask.
mode_t newFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// Making a temporary name and publishing it, as one step for the signal
// handler: the ending signals are held back on this thread, and the handler
// on another waits for the step to end. No name is made once the program is
// ending (allowed() is then false).
class NamingTemporaryFile {
 public:
  NamingTemporaryFile() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &m_before);
    g_naming.fetch_add(1);
  }
  ~NamingTemporaryFile() {
    g_naming.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
  }
  NamingTemporaryFile(const NamingTemporaryFile&) = delete;
  NamingTemporaryFile& operator=(const NamingTemporaryFile&) = delete;
  bool allowed() const { return !g_dying.load(); }

 private:
  sigset_t m_before;
};

bool procFdAvailable() {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available;
}

// Six letters for a temporary name, different on each call in the process.
std::string tempLetters() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t n = (static_cast<std::uint64_t>(::getpid()) << 20) ^ (counter++ * 0x9E3779B97F4A7C15ull) ^
                    static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::string letters(6, 'a');
  for (char& c : letters) {
    c = static_cast<char>('a' + n % 26);
    n /= 26;
  }
  return letters;
}

}  // namespace

std::string systemErrorText(int error) { return error ? std::strerror(error) : std::string(); }

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(int error) {
  if (m_error == 0) m_error = error ? error : EIO;
  return false;
}

bool OutputFile::open(const std::filesystem::path& destination) {
  discard();
  m_destination = destination;
  m_error = 0;
  m_written = 0;
  m_buffer.clear();
  if (destination.filename().empty()) return fail(EISDIR);

  installSignalCleanup();
  const std::filesystem::path folder = destination.parent_path();
  m_folder = folder.empty() ? std::string(".") : folder.string();
  // An unnamed file is given its name only at commit, through /proc (linking
  // by descriptor alone needs a privilege); without either, a named one.
  m_unnamed = false;
  if (procFdAvailable()) {
    m_fd = ::open(m_folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, newFileMode());
    m_unnamed = m_fd >= 0;
  }
  if (!m_unnamed) {
    std::string pattern = m_folder + "/.ztXXXXXX";
    const NamingTemporaryFile naming;
    if (!naming.allowed()) return fail(EINTR);
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    m_fd = fd;
    m_tempPath = pattern;
    m_slot = claimSlot(m_tempPath);
  }
  if (::fchmod(m_fd, newFileMode()) != 0) {
    const int error = errno;
    closeAndRemove();
    return fail(error);
  }
  m_buffer.reserve(kBufferSize);
  return true;
}

bool OutputFile::writeAll(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  m_written += bytes.size();
  return true;
}

bool OutputFile::flush() {
  if (m_fd < 0 || m_error) return fail(m_error ? m_error : EBADF);
  const bool ok = writeAll(m_buffer);
  m_buffer.clear();
  return ok;
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (m_fd < 0 || m_error) return fail(m_error ? m_error : EBADF);
  if (bytes.size() >= kBufferSize || (m_buffer.empty() && bytes.size() >= kDirectWrite))
    return flush() && writeAll(bytes);
  if (m_buffer.size() + bytes.size() > kBufferSize && !flush()) return false;
  m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
  return true;
}

bool OutputFile::write(std::string_view text) {
  return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool OutputFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (m_fd < 0 || m_error) return fail(m_error ? m_error : EBADF);
  if (offset > size() || bytes.size() > size() - offset) return fail(EINVAL);
  if (!flush()) return false;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::truncate(std::uint64_t newSize) {
  if (m_fd < 0 || m_error) return fail(m_error ? m_error : EBADF);
  if (newSize > size()) return fail(EINVAL);
  if (!flush()) return false;
  if (::ftruncate(m_fd, static_cast<off_t>(newSize)) != 0 ||
      ::lseek(m_fd, static_cast<off_t>(newSize), SEEK_SET) < 0)
    return fail(errno);
  m_written = newSize;
  return true;
}

bool OutputFile::copyFrom(int fd, std::uint64_t offset, std::uint64_t length) {
  if (m_fd < 0 || m_error) return fail(m_error ? m_error : EBADF);
  if (!flush()) return false;
  while (length > 0) {
    loff_t from = static_cast<loff_t>(offset);
    const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(length, 64u << 20));
    const ssize_t n = ::copy_file_range(fd, &from, m_fd, nullptr, step, 0);
    if (n < 0 && errno == EINTR) continue;
    // Across file systems, or where the kernel cannot: through memory.
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
      return copyThroughMemory(fd, offset, length);
    if (n < 0) return fail(errno);
    if (n == 0) return fail(EIO);  // the source ended early
    offset += static_cast<std::uint64_t>(n);
    length -= static_cast<std::uint64_t>(n);
    m_written += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool OutputFile::copyThroughMemory(int fd, std::uint64_t offset, std::uint64_t length) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(length, kBufferSize)));
  while (length > 0) {
    const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(length, block.size()));
    const ssize_t n = ::pread(fd, block.data(), step, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return fail(EIO);
    if (!writeAll(std::span(block).first(static_cast<std::size_t>(n)))) return false;
    offset += static_cast<std::uint64_t>(n);
    length -= static_cast<std::uint64_t>(n);
  }
  return true;
}

bool OutputFile::setPermissions(unsigned mode) {
  if (m_fd < 0 || m_error) return fail(m_error ? m_error : EBADF);
  return ::fchmod(m_fd, static_cast<mode_t>(mode & 07777)) == 0 || fail(errno);
}

// Links the unnamed file under a fresh temporary name beside the
// destination, from which commit renames it like a named one.
bool OutputFile::nameUnnamedFile() {
  const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
  const NamingTemporaryFile naming;
  if (!naming.allowed()) return fail(EINTR);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = m_folder + "/.zt" + tempLetters();
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      m_tempPath = std::move(name);
      m_slot = claimSlot(m_tempPath);
      return true;
    }
    if (errno != EEXIST) return fail(errno);
  }
  return fail(EEXIST);
}

bool OutputFile::commit(Sync sync) {
  if (m_fd < 0) return fail(m_error ? m_error : EBADF);
  if (!m_error && flush() && sync == Sync::Yes && ::fsync(m_fd) != 0) fail(errno);
  if (!m_error && m_unnamed) nameUnnamedFile();
  if (m_error) {
    closeAndRemove();
    return false;
  }
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0 || ::rename(m_tempPath.c_str(), m_destination.c_str()) != 0) {
    const int error = errno;
    closeAndRemove();
    return fail(error);
  }
  releaseSlot(m_slot);
  m_slot = -1;
  m_tempPath.clear();
  m_unnamed = false;
  return true;
}

void OutputFile::closeAndRemove() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
  m_tempPath.clear();
  m_unnamed = false;
  releaseSlot(m_slot);
  m_slot = -1;
  m_buffer.clear();
}

void OutputFile::discard() { closeAndRemove(); }

std::string OutputFile::errorText() const { return systemErrorText(m_error); }

bool writeWholeFile(const std::filesystem::path& destination, std::span<const std::uint8_t> bytes,
                    std::string* errorText) {
  OutputFile out(destination);
  const bool ok = out.isOpen() && out.write(bytes) && out.commit();
  if (!ok && errorText) *errorText = out.errorText();
  return ok;
}

}  // namespace zen::core
