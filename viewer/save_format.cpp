/*
 * Picks the format a save uses from the typed file name and the chosen dialog filter, and adds a
 * note when the name asks for a format that is not written. A recognised extension wins over the
 * filter. For .x, any of the three X forms picked by the filter is kept. In every other case the
 * filter's format is used.
 */
#include "viewer/save_format.h"

#include <array>
#include <cctype>
#include <string_view>

#include "viewer/model_folder.h"

namespace zen::viewer {

namespace {

// The extension of the path's last part, in lower case; empty without one.
std::string lowerExtension(const std::string& path) {
  // Only '/' separates parts, so a dot in a folder name is never taken for the extension.
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {};  // "name" or ".hidden"
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

SaveFormat formatOfFilter(int filterIndex) {
  constexpr std::array kByFilter{SaveFormat::XText, SaveFormat::XBinary, SaveFormat::XCompressed, SaveFormat::GltfBinary,
                                 SaveFormat::WavefrontObj};
  // Filter indices start at 1; 0, negative values or anything past the five entries fall back to X
  // text, while 4 gives glTF binary.
  return filterIndex >= 1 && filterIndex <= static_cast<int>(kByFilter.size()) ? kByFilter[filterIndex - 1] : SaveFormat::XText;
}

}  // namespace

SaveChoice chooseSaveFormat(const std::string& fileName, int filterIndex) {
  const std::string extension = lowerExtension(fileName);
  const SaveFormat filtered = formatOfFilter(filterIndex);
  if (extension == "x") {
    const bool xForm = filtered == SaveFormat::XText || filtered == SaveFormat::XBinary || filtered == SaveFormat::XCompressed;
    // For example, out.X with the OBJ filter saves as X text, while the binary X filter keeps X
    // binary.
    return {xForm ? filtered : SaveFormat::XText, {}};
  }
  if (extension == "glb") return {SaveFormat::GltfBinary, {}};
  if (extension == "obj") return {SaveFormat::WavefrontObj, {}};
  if (extension == "gltf")
    return {filtered, "glTF is written as a binary file only: name it .glb"};
  // Any other format the folder pane lists is one the viewer reads only.
  if (isModelFileName(extension.empty() ? std::string() : "." + extension))
    return {filtered, "." + extension + " files are read but not written here: name it .x, .glb or .obj"};
  return {filtered, {}};
}

}  // namespace zen::viewer
