#pragma once
// The program's settings, read once when the window is created.
//
// The store is QSettings: the current user's values live in the per-user
// configuration of organisation "Tessary", application "ZentharRipper"; the
// game folder is read from the system-wide settings the game's installer
// leaves under organisation "Zenthar", application "Directory". Every store
// failure is quiet: a value that cannot be read is empty, a write that
// fails is skipped.

#include <QString>

namespace zen::explorer {

struct ProgramSettings {
  QString gameFolder;    // where the game is installed; empty when unknown
  QString pkzipPath;     // the external archiver the extraction script runs
  QString arcexPath;     // shown and saved by the options window only
  QString shortcutPath;  // the custom shortcut folder
  bool win9x = false;    // the platform family is the Windows 9x family
  QString editorPath;    // the program "Edit externally" opens members with; empty: the desktop's for the type
};

// The current user's store. Writes go through one virtual function so that
// a test can watch their order.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual QString read(const QString& name) const;
  virtual void write(const QString& name, const QString& value);
  bool exists() const;  // the store holds the program's key
  void create();        // creates the (empty) key
};

// True exactly when the system is of the Windows 9x family: never here.
bool isWin9xFamily();

// Game folder, then the current user's values (creating the key when it is
// missing), then the platform family from the system, which replaces the
// stored "Win9x". An empty archiver or arcex path names the zipex or arcex
// program in `programFolder` (the folder of ZentharRipper) when one is there,
// else the one in the PATH.
ProgramSettings loadSettings(SettingsStore& store, const QString& programFolder = {});

}  // namespace zen::explorer
