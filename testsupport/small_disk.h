#pragma once
// A small tmpfs mounted on a folder for as long as the object lives, to show
// what programs do on a full disk. Mounting needs root and a machine that
// allows it; mounted() says whether it worked.

#include <cstdint>
#include <filesystem>

namespace zen::testsupport {

class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& at, std::uint64_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return m_mounted; }
  // Takes every free byte left, with a file named "filler".
  void fill() const;

 private:
  std::filesystem::path m_at;
  bool m_mounted = false;
};

}  // namespace zen::testsupport
