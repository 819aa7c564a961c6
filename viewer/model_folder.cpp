/*
 * Lists a folder's model files: isModelFileName picks names by their extension in any case, and
 * listModelFiles walks the directory, skips hidden names and anything not a regular file, and
 * sorts by the lower-cased printable text while returning the raw bytes. An error from the
 * directory walk ends it and returns nothing, with the reason.
 */
#include "viewer/model_folder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <utility>

#include "core/printable_text.h"

namespace zen::viewer {

namespace fs = std::filesystem;

namespace {

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

bool isModelFileName(std::string_view name) {
  // Only the text after the last dot counts: "a.tar.x" matches "x", while "model." gives an empty
  // extension and no match.
  constexpr std::array<std::string_view, 9> kExtensions{"amh", "msh", "x", "obj", "gltf", "glb", "ply", "stl", "3ds"};
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = lowerAscii(name.substr(dot + 1));
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

std::optional<std::vector<std::string>> listModelFiles(const std::string& folder, std::string* why) {
  // Each name with the text it is shown as (in lower case), which orders the list.
  std::vector<std::pair<std::string, std::string>> entries;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().native();
    if (name.empty() || name.front() == '.' || !isModelFileName(name)) continue;
    std::error_code statError;
    if (!fs::is_regular_file(it->status(statError))) continue;  // links followed
    entries.emplace_back(lowerAscii(core::printableText(name)), std::move(name));
  }
  if (error) {
    if (why) *why = error.message();
    return std::nullopt;
  }
  // Pairs sort by shown text first, then by raw bytes, so names that print alike still keep a
  // fixed order.
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (auto& entry : entries) names.push_back(std::move(entry.second));
  return names;
}

}  // namespace zen::viewer
