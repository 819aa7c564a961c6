#pragma once
// The viewer window's own small dialogs, beside the shared file dialog and
// the message boxes of core/ports/dialogs.h: the folder-browse dialog and the
// about box. The window uses its Qt ones unless a test hands in others.

#include <string>

namespace zen::viewer {

class FolderDialog {
 public:
  virtual ~FolderDialog() = default;
  // Shows the dialog titled `title`, starting in `folder`; true with the
  // chosen folder in `folder`, false (nothing changed) when cancelled.
  virtual bool choose(const std::string& title, std::string& folder) = 0;
};

class AboutBox {
 public:
  virtual ~AboutBox() = default;
  // Shows the program's title and version line; returns when it is closed.
  virtual void show(const std::string& title, const std::string& version) = 0;
};

// The program's version, and the about box's line for it:
// "Version: " major "." minor in two digits "." revision in four digits.
struct ProgramVersion {
  int major = 1, minor = 0, revision = 0;
};
inline constexpr ProgramVersion kGyrolumeVersion{1, 0, 0};
inline std::string versionLine(ProgramVersion v) {
  const auto padded = [](int n, std::size_t digits) {
    std::string s = std::to_string(n);
    return s.size() < digits ? std::string(digits - s.size(), '0') + s : s;
  };
  return "Version: " + std::to_string(v.major) + "." + padded(v.minor, 2) + "." + padded(v.revision, 4);
}

}  // namespace zen::viewer
