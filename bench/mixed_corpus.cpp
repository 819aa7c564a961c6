#include "bench/mixed_corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace zen::bench {

namespace {

namespace fs = std::filesystem;

// Appends the files below `root` that `wanted` accepts, in name order, until `out` holds `limit` bytes.
template <class Wanted>
void appendFiles(std::vector<std::uint8_t>& out, const fs::path& root, std::size_t limit, Wanted wanted) {
  std::vector<fs::path> paths;
  // Walk errors go into ec instead of throwing; a failed step ends the walk with what was gathered
  // so far.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && wanted(*it)) paths.push_back(it->path());
  // Sorting the paths gives the same bytes on every run on the same system, whatever order the
  // directory walk returns.
  std::sort(paths.begin(), paths.end());
  for (const fs::path& p : paths) {
    // The limit is checked only before each file, so the last file may overshoot; the resize below
    // trims it back to `limit`.
    if (out.size() >= limit) break;
    std::ifstream in(p, std::ios::binary);
    out.insert(out.end(), std::istreambuf_iterator<char>(in), {});
  }
  if (out.size() > limit) out.resize(limit);
}

void appendGeneratedText(std::vector<std::uint8_t>& out, std::size_t limit) {
  static const char* words[] = {"archive ", "member ", "the ", "of ", "palette ", "mesh ", "vertex ", "and ",
                                "bitmap ", "sound ", "frame ", "game ", "file ", "\r\n"};
  // A fixed seed gives the same word sequence every run.
  std::mt19937 rng(11);
  while (out.size() < limit) {
    const std::string w = words[rng() % std::size(words)];
    out.insert(out.end(), w.begin(), w.end());
  }
  // Trims the last whole word: with limit 10, "archive " (8) plus "member " (15) is cut to 10.
  out.resize(limit);
}

}  // namespace

std::vector<std::uint8_t> mixedCorpus(std::size_t bytes) {
  std::vector<std::uint8_t> text;
  // The text part gets bytes / 2; for 7 bytes that is 3.
  appendFiles(text, "/usr/share/doc", bytes / 2, [](const fs::directory_entry& e) { return e.path().filename() == "copyright"; });
  appendGeneratedText(text, bytes / 2);
  std::vector<std::uint8_t> code;
  // The code part gets the rest, bytes - bytes / 2 (4 of 7), so an odd byte goes to the code and
  // the total is exactly `bytes`.
  appendFiles(code, "/usr/bin", bytes - text.size(), [](const fs::directory_entry& e) { return e.file_size() > 100000; });
  appendGeneratedText(code, bytes - text.size());
  text.insert(text.end(), code.begin(), code.end());
  return text;
}

}  // namespace zen::bench
