#pragma once
// Dialog ports: the one shared file dialog whose settings persist between
// uses, Yes/No questions and message boxes. Cancelling a dialog is an
// ordinary result (false), never an exception.

#include <string>

namespace zen::core {

// Options of the shared file dialog, combined in FileDialogSettings::flags.
namespace dialog_flag {
inline constexpr unsigned kPathMustExist = 1u << 0;     // the chosen folder must exist
inline constexpr unsigned kFileMustExist = 1u << 1;     // open dialogs: the chosen file must exist
inline constexpr unsigned kHideReadOnly = 1u << 2;      // no "open read-only" choice
inline constexpr unsigned kOverwritePrompt = 1u << 3;   // the dialog itself asks before replacing
}  // namespace dialog_flag

// What the shared file dialog shows; the values stay until the next use sets them.
struct FileDialogSettings {
  std::string filter;       // "Description|pattern|Description|pattern"
  int filterIndex = 1;      // 1-based; on return, the filter the user chose
  std::string title;
  std::string folder;       // initial folder
  std::string fileName;     // proposed name; on return, the chosen path
  std::string defaultExtension;
  unsigned flags = 0;
};

class FileDialog {
 public:
  virtual ~FileDialog() = default;
  FileDialogSettings settings;

  // Both return false when the user cancels.
  virtual bool showOpen() = 0;
  virtual bool showSave() = 0;
};

enum class MessageIcon { Information, Warning, Critical, Question };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // True for "Yes".
  virtual bool askYesNo(const std::string& text, const std::string& title) = 0;
  virtual void show(const std::string& text, const std::string& title, MessageIcon icon) = 0;
};

// The question asked before a destination is replaced.
inline std::string overwriteQuestion(const std::string& path) {
  return path + " already exist.\r\nDo you want to replace it?";
}

}  // namespace zen::core
