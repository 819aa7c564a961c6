// Any bytes as an archive to edit: it opens or is refused, and a rename, a
// replacement and an addition are written or refused with a message, never
// reading outside the file; a written archive reads back whole with the
// entries it should have.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/pak_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/pak_edit_fuzz." + std::to_string(::getpid()) + ".pak";
  static const struct RemovedAtExit {
    ~RemovedAtExit() { std::remove(path.c_str()); }
  } removed;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  std::string problem;
  auto edit = zen::archive::PakEdit::open(path, problem);
  if (!edit) {
    if (problem.empty()) std::abort();
    return 0;
  }
  const std::size_t entries = edit->entries().size();
  if (entries > 0) (void)edit->rename(0, "renamed");
  if (entries > 1) {
    std::vector<std::uint8_t> old;
    (void)edit->readOpened(1, old, problem, 1 << 16);
    (void)edit->replace(1, zen::archive::MemberContent::bytes(std::vector<std::uint8_t>(300, 'r'), "r"));
  }
  const bool added = edit->add("added", zen::archive::MemberContent::bytes({1, 2, 3}, "a")).empty();
  const auto result = edit->write();
  if (result.ok()) {
    const auto directory = zen::archive::readPakDirectory(path);
    if (!directory || directory->truncated || directory->entries.size() != entries + (added ? 1 : 0)) std::abort();
  } else if (result.problem.empty()) {
    std::abort();
  }
  return 0;
}
