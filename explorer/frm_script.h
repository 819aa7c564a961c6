#pragma once
// frmScript, the "Arcex" window: extracts members of the archive open in
// the explorer into a destination folder (plain files for stored members,
// ZIP wrappers for imploded ones), writes the script "_arcex_.bat" that has
// the archiver unpack and delete every wrapper, and has it started. Without
// an open archive it is in script mode: it checks its fields and closes.

#include <QComboBox>
#include <QDialog>
#include <functional>
#include <string>

#include "core/ports/dialogs.h"
#include "core/ports/member_list.h"
#include "explorer/settings.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace zen::explorer {

class FolderList;

// The destination box: an editable combo box whose drop-down button shows
// the folder list instead of a list of its own.
class FolderCombo final : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  void showPopup() override { emit dropDownPressed(); }
 signals:
  void dropDownPressed();
};

class frmScript : public QDialog {
  Q_OBJECT
 public:
  // What the window takes from the explorer.
  struct Inputs {
    bool memberMode = false;                 // "S&ave As" enabled and the member list shown
    const core::MemberList* members = nullptr;  // the explorer's member list
    std::string archivePath;                 // the file list's folder and file, as the file system spells it
    QString programFolder;
    ProgramSettings* settings = nullptr;
    core::FileDialog* fileDialog = nullptr;
    core::MessageBoxes* messages = nullptr;
    // Starts the written script (its path), telling how many members are
    // already in place beside it; the window does not wait.
    std::function<void(const QString& scriptPath, int membersInPlace)> startScript;
  };

  frmScript(Inputs inputs, QWidget* owner);

  // The archiver check made when the window is first shown; false (the
  // "Missing Utility" message shown, the window closing) when the archiver
  // is missing.
  bool checkArchiver();
  // Members skipped by the last extraction because their names cannot be
  // written safely (a separator, a character the script cannot quote).
  int skippedCount() const { return m_skipped; }
  bool memberMode() const { return m_in.memberMode; }

  QLineEdit* tPak() const { return m_tPak; }
  QPushButton* Command1() const { return m_Command1; }
  QPushButton* Command2() const { return m_Command2; }
  QLabel* lPath(int index) const { return m_lPath[index - 1]; }  // 1 or 2
  FolderCombo* cbPath() const { return m_cbPath; }
  FolderList* oDirFld() const { return m_oDirFld; }
  QLineEdit* tScript() const { return m_tScript; }
  QGroupBox* fraSelect() const { return m_fraSelect; }
  QRadioButton* OptSel(int index) const { return m_OptSel[index]; }
  QLineEdit* tSel() const { return m_tSel; }
  QProgressBar* oPBar() const { return m_oPBar; }
  QPushButton* cmdValidate(int index) const { return m_cmdValidate[index]; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Every way of closing the window (Escape, the title bar, "&Cancel")
  // sets the cancel request.
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  void loadWindow();
  void setOption(int index);
  void destinationChanged(const QString& text);
  void toggleFolderList();
  void showFolderOf(const QString& destination);
  void chooseArchive();
  void cancel();
  void ok();
  void extract(const QString& destination, const std::string& archivePath, int mode);
  void error(const QString& text);

  Inputs m_in;
  int m_selectedCount = 0;
  int m_itemCount = 0;
  bool m_cancelRequest = false;
  bool m_activated = false;
  bool m_extracting = false;
  int m_skipped = 0;

  QLabel* m_lPath[2] = {};
  QLineEdit* m_tPak = nullptr;
  QPushButton* m_Command1 = nullptr;
  FolderCombo* m_cbPath = nullptr;
  FolderList* m_oDirFld = nullptr;
  QLineEdit* m_tScript = nullptr;
  QPushButton* m_Command2 = nullptr;
  QGroupBox* m_fraSelect = nullptr;
  QRadioButton* m_OptSel[3] = {};
  QLineEdit* m_tSel = nullptr;
  QProgressBar* m_oPBar = nullptr;
  QPushButton* m_cmdValidate[2] = {};
};

}  // namespace zen::explorer
