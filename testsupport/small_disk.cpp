/*
 * Mounts a tmpfs of a given size on a folder for the object's lifetime and can fill it up.
 */
#include "testsupport/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace zen::testsupport {

SmallDisk::SmallDisk(const std::filesystem::path& at, std::uint64_t bytes) : m_at(at) {
  // mode=0755 lets other users enter; a failed mount leaves the folder as it was.
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  m_mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // `MNT_DETACH` unmounts even while files on it are still open.
  if (m_mounted) ::umount2(m_at.c_str(), MNT_DETACH);
}

void SmallDisk::fill() const {
  const int fd = ::open((m_at / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string block(64 * 1024, 'f');
  // Writes 64 KiB blocks until a write fails or writes nothing.
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

}  // namespace zen::testsupport
