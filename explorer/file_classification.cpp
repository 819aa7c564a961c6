/*
 * Decides what a selected file is for the window. The class registry is tried first, then the
 * picture loader, then the file's head and extension, and the first that accepts the file fills
 * the FileClass. A WAV extension overrides the information text afterwards, and every file gets
 * its sound description.
 */
#include "explorer/file_classification.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <exception>
#include <string_view>
#include <vector>

#include "archive/path_helpers.h"
#include "core/regular_file.h"
#include "core/vesk_files.h"
#include "explorer/sound_description.h"
#include "images/image_files.h"

namespace zen::explorer {
namespace {

// Extensions of the files shown whole as text, in upper case.
constexpr std::array<std::string_view, 7> kTextExtensions{"BAT", "MAP", "TIL", "TXT", "ACTS", "CAM", "MVLST"};

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool isTextExtension(const std::string& upper) {
  for (std::string_view e : kTextExtensions)
    if (upper == e) return true;
  return false;
}

}  // namespace

// A single pread from offset 0: a short file gives a shorter head, and an open or read failure
// gives an empty one.
std::vector<std::uint8_t> fileHead(const std::string& path) {
  std::vector<std::uint8_t> head(core::kClassifyHeadSize);
  const int fd = core::openRegularFile(path);
  const ssize_t got = fd < 0 ? -1 : ::pread(fd, head.data(), head.size(), 0);
  if (fd >= 0) ::close(fd);
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return head;
}

std::string upperExtension(const std::string& fileName) { return upper(archive::GetExtension(fileName)); }

FileClass classifyFile(const std::string& path, const std::string& fileName, core::CVeskFiles& registry,
                       images::CImageFiles& pictures, core::Picture* picture, core::MemberList* members) {
  FileClass c;
  const std::string extension = upperExtension(fileName);
  try {
    // The order matters: a file both the registry and the picture loader would accept is classed
    // as a resource.
    if (registry.Initialize(path, picture, members)) {
      c.kind = core::classifyResource(static_cast<std::uint32_t>(registry.Id()));
      c.selectionKind = c.kind.isGameMesh() ? kMeshOrNothing : kResource;
      if (c.kind.isGameMesh()) c.savable = registry.IsAble2Save();
      c.extension = registry.Extension();
      c.information = registry.Information();
      c.showable = registry.IsAble2Show();
    } else if (pictures.Initialize(path)) {
      c.selectionKind = kStandardPicture;
      c.extension = pictures.Extension();
      c.information = pictures.Information();
      c.showable = pictures.IsAble2Show();
    } else {
      // Only this branch sets the kind from the head; a picture keeps the default kind.
      c.kind = core::classifyFile(fileHead(path), fileName);  // no header of ours: perhaps a `.x` model
      if (isTextExtension(extension)) {
        c.selectionKind = kTextFile;
        c.showable = true;
        c.information = "ASCII Formated File";
      }
    }
  } catch (const std::exception&) {
  }
  // Set after the try, so it holds even when a step threw or the registry described the file
  // otherwise.
  if (extension == "WAV") c.information = "Wav File";
  c.sound = soundDescription(path);
  return c;
}

}  // namespace zen::explorer
