#pragma once
// frmOpt, the Options window: the archiver and arcex paths, the custom
// shortcut folder, the program members are edited with and the platform
// family. "&Ok" checks the shortcut folder,
// stores the values and closes; "&Cancel" (or Escape) closes.

#include <QDialog>

#include "core/ports/dialogs.h"
#include "explorer/settings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zen::explorer {

class frmOpt : public QDialog {
  Q_OBJECT
 public:
  // `settings` are the program's settings in memory, changed by "&Ok";
  // `fileDialog` is the program's one shared file dialog.
  frmOpt(ProgramSettings& settings, SettingsStore& store, core::FileDialog& fileDialog, core::MessageBoxes& messages,
         QWidget* owner);

  QLineEdit* tPath() const { return m_tPath; }
  QLineEdit* tPak() const { return m_tPak; }
  QLineEdit* tShortcut() const { return m_tShortcut; }
  QLineEdit* tEditor() const { return m_tEditor; }
  QRadioButton* optOS(int index) const { return m_optOS[index]; }
  QPushButton* cmdPath() const { return m_cmdPath; }
  QPushButton* Command1() const { return m_Command1; }
  QPushButton* cmdValidate(int index) const { return m_cmdValidate[index]; }

 private:
  void createControls();
  void loadValues();
  void browse(QLineEdit* field);
  void ok();

  ProgramSettings& m_settings;
  SettingsStore& m_store;
  core::FileDialog& m_fileDialog;
  core::MessageBoxes& m_messages;
  QLineEdit* m_tPath = nullptr;
  QLineEdit* m_tPak = nullptr;
  QLineEdit* m_tShortcut = nullptr;
  QLineEdit* m_tEditor = nullptr;
  QPushButton* m_cmdEditor = nullptr;
  QRadioButton* m_optOS[2] = {};
  QPushButton* m_cmdPath = nullptr;
  QPushButton* m_Command1 = nullptr;
  QPushButton* m_cmdValidate[2] = {};
};

}  // namespace zen::explorer
