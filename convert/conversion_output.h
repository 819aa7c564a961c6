#pragma once
// Writing what a conversion gives: its pieces beside the output's base name,
// all or none, and the claims that keep two inputs of one run from writing
// the same file.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/conversion.h"

namespace zen::convert {

// Writes every piece of `conversion` beside `base` (base + suffix) through the
// project's output file; false and the reason on the first failure.
bool writePieces(const std::filesystem::path& base, const core::Conversion& conversion, std::string& error);

// The files one run writes, each claimed by the input it comes from, so that
// two inputs that would write the same file (an archive holding "a.btm" and
// "a.btm.png", or "knot.msh.glb" and "knot.msh.obj" imported together) are
// both named in a failure instead of one silently replacing the other.
// Safe to use from several threads.
class OutputClaims {
 public:
  // Claims `outputs` for `input`; false, with a message naming the file and
  // the input that claimed it first, when any is taken (nothing is claimed).
  bool claim(const std::vector<std::filesystem::path>& outputs, const std::string& input, std::string& error);

 private:
  std::mutex m_mutex;
  std::map<std::string, std::string> m_owners;  // absolute output path -> input
};

// The paths writePieces writes for `conversion` beside `base`, then those it removes.
std::vector<std::filesystem::path> piecePaths(const std::filesystem::path& base, const core::Conversion& conversion);

}  // namespace zen::convert
