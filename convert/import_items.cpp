/*
 * Turns the paths an import is given into ImportItems. A path that is a folder is listed one level
 * deep. Its files are grouped by the game file they give back, and from each group the one with
 * the latest modification time is kept, the rest noted as passed over. A folder file whose
 * extension is one export writes when converting is converted; any other is taken as it is under
 * its own name, except a .bin that is a glTF buffer. A path given directly is always converted.
 */
#include "convert/import_items.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <system_error>

namespace zen::convert {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// A file export writes when it converts: anything else in its folder it
// copied as it was.
bool madeByConversion(const fs::path& file) {
  // ".mtl" is listed so that an OBJ's materials count as converted output; importedName then
  // returns empty for them and they are dropped.
  static const char* const kMade[] = {".png", ".gpl", ".wav", ".glb", ".gltf", ".obj", ".mtl"};
  const std::string extension = lowerExtension(file);
  return std::any_of(std::begin(kMade), std::end(kMade), [&](const char* e) { return extension == e; });
}

// The buffer of a glTF file saved as text ("NAME.bin" beside "NAME.gltf")
// is read with it.
bool bufferOfGltf(const fs::path& file) {
  std::error_code ec;
  // The extension is replaced on a copy: "scene.bin" is a buffer only when "scene.gltf" exists
  // beside it.
  return lowerExtension(file) == ".bin" && fs::exists(fs::path(file).replace_extension(".gltf"), ec);
}

fs::file_time_type savedAt(const fs::path& file) {
  std::error_code ec;
  const auto time = fs::last_write_time(file, ec);
  // A time that cannot be read becomes the earliest possible one, so such a file never wins over
  // one with a readable time.
  return ec ? fs::file_time_type::min() : time;
}

void addFolder(const fs::path& folder, const ImportOptions& options, std::vector<ImportItem>& items,
               std::vector<Failure>& notes, std::vector<Failure>& failures) {
  std::vector<fs::path> files;
  std::error_code ec;
  // The walk stops at its first error. An entry that is neither a regular file nor a folder, or
  // whose type cannot be read, is skipped without a note.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) files.push_back(it->path());
    else if (it->is_directory(typeError)) notes.push_back({it->path().string(), "passed over: a folder inside the folder"});
  }
  // A failed walk drops the whole folder, including files already listed.
  if (ec) {
    failures.push_back({folder.string(), "cannot read the folder: " + ec.message()});
    return;
  }
  // Sorting by path makes the groups, and the order of the items, the same on every run.
  std::sort(files.begin(), files.end());

  // By the game file each gives back, the candidates in name order.
  std::map<std::string, std::vector<ImportItem>> groups;
  std::vector<std::string> order;
  for (const fs::path& file : files) {
    // By default a file is taken as it is, under its own name as the game name.
    ImportItem item{file, file.filename().string(), true};
    if (madeByConversion(file)) {
      item.asIs = false;
      item.gameName = importedName(file, options);
      if (item.gameName.empty()) continue;  // read with its picture, palette or model
    } else if (bufferOfGltf(file)) {
      continue;
    }
    // `order` records groups in the order of their first file, since the map iterates by game
    // name.
    if (!groups.contains(item.gameName)) order.push_back(item.gameName);
    // A file copied as it is and named "knot.msh" falls into one group with "knot.msh.glb", so the
    // two compete by time like any others.
    groups[item.gameName].push_back(std::move(item));
  }
  for (const std::string& name : order) {
    std::vector<ImportItem>& group = groups[name];
    // max_element returns the first of equal times, so on a tie the first file by name is taken.
    const auto latest = std::max_element(group.begin(), group.end(), [](const ImportItem& a, const ImportItem& b) {
      return savedAt(a.file) < savedAt(b.file);
    });
    for (const ImportItem& other : group)
      if (&other != &*latest)
        notes.push_back({other.file.string(), "passed over: " + latest->file.filename().string() + " of " + name +
                                                  " was saved later"});
    items.push_back(*latest);
  }
}

}  // namespace

std::vector<ImportItem> importItems(const std::vector<std::string>& given, const ImportOptions& options,
                                    std::vector<Failure>& notes, std::vector<Failure>& failures) {
  std::vector<ImportItem> items;
  for (const std::string& path : given) {
    std::error_code ec;
    // A path whose type cannot be read is taken as a file.
    if (fs::is_directory(path, ec)) {
      addFolder(path, options, items, notes, failures);
      continue;
    }
    // A file given by name is converted whatever its extension; one read with another gets an
    // empty name, and importFile passes it over.
    items.push_back({path, importedName(path, options), false});
  }
  return items;
}

}  // namespace zen::convert
