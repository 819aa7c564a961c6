#pragma once
// What one conversion gives: the files to write (each named by what is
// appended to the output's base name) or the reason it failed.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zen::zenconv {

struct OutputPiece {
  std::string suffix;  // ".png", ".plane2.png", ...; empty for the base name itself
  std::vector<std::uint8_t> bytes;
};

struct Conversion {
  bool ok = false;
  std::string error;
  std::vector<OutputPiece> files;
  std::string note;  // something the user should know about a conversion that worked
  // Pieces an earlier conversion of the resource may have written and this
  // one does not (a plane the picture no longer has): removed once the
  // pieces are in place, so that no stale piece is read with them.
  std::vector<std::string> stale;

  static Conversion failed(std::string why) { return {false, std::move(why), {}, {}, {}}; }
  static Conversion succeeded(std::vector<OutputPiece> files, std::string note = {}) {
    return {true, {}, std::move(files), std::move(note), {}};
  }
};

// Reads the whole regular file at `path` into `bytes`, refusing files over
// `limit` bytes (and folders, and files that are not there) with a message.
bool readFileLimited(const std::filesystem::path& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes,
                     std::string& error);

// Writes every piece of `conversion` beside `base` (base + suffix) through the
// project's output file; false and the reason on the first failure.
bool writePieces(const std::filesystem::path& base, const Conversion& conversion, std::string& error);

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
std::vector<std::filesystem::path> piecePaths(const std::filesystem::path& base, const Conversion& conversion);

}  // namespace zen::zenconv
