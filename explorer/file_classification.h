#pragma once
// What a selected file is, by the rules of file selection: a game resource
// the class registry knows (a mesh apart), else a standard picture, else a
// text file by its extension; a WAV file is named so whatever it is. A
// sound's format and length are told besides. Loose
// files and decoded archive members are told apart by the same rules.

#include <string>
#include <vector>

#include "core/file_kind.h"

namespace zen::core {
class CVeskFiles;
class MemberList;
class Picture;
}  // namespace zen::core
namespace zen::images {
class CImageFiles;
}

namespace zen::explorer {

// What the current file list selection is (read by activation and Save As).
enum SelectionKind : int { kMeshOrNothing = 0, kTextFile = 1, kStandardPicture = 2, kResource = 3 };

struct FileClass {
  SelectionKind selectionKind = kMeshOrNothing;
  core::FileClassification kind;  // what the file is, as every program sees it
  std::string information;  // status bar panel 1
  std::string extension;    // status bar panel 2
  bool showable = false;
  bool savable = false;     // for a mesh: saving needs no activation first
  std::string sound;        // a WAV file's or a sound effect's format and length; "" for others
};

// The extension of a file name, upper-cased ("" when it has none).
std::string upperExtension(const std::string& fileName);

// The first bytes of the file at `path` that core::classifyFile reads;
// none when it cannot be read.
std::vector<std::uint8_t> fileHead(const std::string& path);

// Classifies the file at `path`, whose name (for its extension) is
// `fileName`. Failures are quiet: the steps go on with what they have.
FileClass classifyFile(const std::string& path, const std::string& fileName, core::CVeskFiles& registry,
                       images::CImageFiles& pictures, core::Picture* picture, core::MemberList* members);

}  // namespace zen::explorer
