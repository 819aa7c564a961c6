#include "explorer/frm_script.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "archive/pak_file.h"
#include "archive/path_helpers.h"
#include "archive/zip_wrapper.h"
#include "core/output_file.h"
#include "explorer/arcex_script.h"
#include "explorer/file_system_lists.h"
#include "explorer/window_layout.h"
#include "qtports/qt_text.h"
#include "qtports/widget_setup.h"

namespace zen::explorer {

using qtports::displayPath;
using qtports::fromPath;
using qtports::place;
using qtports::toLatin1;
using qtports::toPath;

frmScript::frmScript(Inputs inputs, QWidget* owner) : QDialog(owner), m_in(std::move(inputs)) {
  createControls();
  loadWindow();
  qtports::fitCaptions(this);  // captions cut in the font in use are widened
}

void frmScript::createControls() {
  setWindowTitle("Arcex");
  setObjectName("frmScript");
  setFixedSize(toPixels(4680), toPixels(2400));

  m_lPath[0] = place(new QLabel("Pak Location:", this), 120, 240, 1125, 255);
  m_tPak = place(new QLineEdit(this), 1300, 195, 2895, 285);
  m_tPak->setObjectName("tPak");
  m_Command1 = place(new QPushButton("...", this), 4240, 195, 280, 280);
  m_lPath[1] = place(new QLabel(this), 120, 615, 1125, 255);
  m_cbPath = place(new FolderCombo(this), 1320, 560, 3240, 315);
  m_cbPath->setEditable(true);
  m_cbPath->setObjectName("cbPath");
  m_tScript = place(new QLineEdit(this), 1300, 555, 2895, 285);
  m_tScript->setObjectName("tScript");
  m_Command2 = place(new QPushButton("...", this), 4240, 555, 280, 280);
  m_fraSelect = place(new QGroupBox("Files", this), 120, 840, 1695, 1095);
  m_OptSel[0] = place(new QRadioButton("All Files", m_fraSelect), 80, 240, 1335, 255);
  m_OptSel[1] = place(new QRadioButton("Selected Files", m_fraSelect), 80, 480, 1335, 255);
  m_OptSel[2] = place(new QRadioButton("Files:", m_fraSelect), 80, 720, 855, 255);
  m_tSel = place(new QLineEdit(m_fraSelect), 840, 720, 735, 285);
  m_tSel->setObjectName("tSel");
  m_oPBar = place(new QProgressBar(this), 1920, 1680, 2535, 255);
  m_oPBar->setRange(0, 10001);
  m_oPBar->hide();
  m_cmdValidate[1] = place(new QPushButton("&Ok", this), 2640, 2040, 975, 350);
  m_cmdValidate[0] = place(new QPushButton("&Cancel", this), 3680, 2040, 975, 350);
  for (QPushButton* b : {m_Command1, m_Command2, m_cmdValidate[0], m_cmdValidate[1]}) b->setAutoDefault(false);
  // Created last so that it lies over the controls below the destination box.
  m_oDirFld = place(new FolderList(this), 1320, 850, 3200, 765);
  m_oDirFld->hide();
  m_oDirFld->installEventFilter(this);

  connect(m_cbPath, &QComboBox::editTextChanged, this, &frmScript::destinationChanged);
  connect(m_cbPath, &FolderCombo::dropDownPressed, this, &frmScript::toggleFolderList);
  connect(m_oDirFld, &FolderList::pathChanged, this, [this](const QString& path) { m_cbPath->setEditText(path); });
  connect(m_tSel, &QLineEdit::textChanged, this, [this](const QString& text) { setOption(text.isEmpty() ? 0 : 2); });
  connect(m_tSel, &QLineEdit::editingFinished, this, [this] {
    if (m_tSel->text() == "*.*") setOption(0);
  });
  connect(m_Command1, &QPushButton::clicked, this, &frmScript::chooseArchive);
  connect(m_cmdValidate[1], &QPushButton::clicked, this, &frmScript::ok);
  connect(m_cmdValidate[0], &QPushButton::clicked, this, &frmScript::cancel);
}

void frmScript::setOption(int index) {
  for (int i = 0; i < 3; ++i) m_OptSel[i]->setAutoExclusive(false);
  for (int i = 0; i < 3; ++i) m_OptSel[i]->setChecked(i == index);
  for (int i = 0; i < 3; ++i) m_OptSel[i]->setAutoExclusive(true);
}

void frmScript::loadWindow() {
  m_cmdValidate[1]->setEnabled(true);
  setOption(-1);
  const QString folder = m_in.settings->shortcutPath.isEmpty() ? m_in.programFolder : m_in.settings->shortcutPath;
  m_cbPath->setEditText(folder);
  showFolderOf(folder);

  const bool member = m_in.memberMode;
  m_lPath[1]->setText(member ? "Destination:" : "Script:");
  if (member) m_tPak->setText(displayPath(m_in.archivePath));
  m_tPak->setReadOnly(member);
  m_cbPath->setVisible(member);
  m_OptSel[1]->setEnabled(member);
  m_tScript->setVisible(!member);
  m_Command2->setVisible(!member);
  m_Command1->setVisible(!member);

  m_itemCount = m_in.members ? m_in.members->count() : 0;
  m_selectedCount = m_in.members ? static_cast<int>(m_in.members->selectedRows().size()) : 0;
  setOption(m_selectedCount > 0 ? 1 : 0);
}

void frmScript::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_activated) return;
  m_activated = true;
  QTimer::singleShot(0, this, &frmScript::checkArchiver);
}

bool frmScript::checkArchiver() {
  const QString archiver = m_in.settings->pkzipPath.trimmed();
  if (!archiver.isEmpty() && archive::FileExists(toPath(archiver))) return true;
  m_in.messages->show(
      "Sorry, but you must download the pkzip25.exe\r\n"
      "utility (on Linux, zipex, built with this toolset beside ZentharRipper, serves as that utility)\r\n"
      "and reference it in ZentharRipper Options.\r\n"
      "\r\n"
      "It's a bit tricky, but it's the only way to\r\n"
      "unpack automatically the compressed\r\n"
      "file without buying the DCL Library.",
      "Missing Utility", core::MessageIcon::Critical);
  reject();
  return false;
}

// The destination ends with exactly one separator: one is added to a
// folder as it is typed, a separator typed just before it takes its place,
// and an emptied box stays empty (an empty destination is refused by "&Ok",
// never taken for the root folder).
void frmScript::destinationChanged(const QString& text) {
  if (text.trimmed().isEmpty()) return;
  QString fixed = text;
  while (fixed.endsWith("//")) fixed.chop(1);
  if (!fixed.endsWith('/')) fixed += '/';
  if (fixed == text) return;
  const int cursor = std::min(m_cbPath->lineEdit()->cursorPosition(), static_cast<int>(fixed.size()));
  m_cbPath->setEditText(fixed);
  m_cbPath->lineEdit()->setCursorPosition(cursor);
}

// The folder list opens on the destination's folder or, when that is gone,
// on its nearest ancestor that is still there; the box keeps its text.
void frmScript::showFolderOf(const QString& destination) {
  if (destination.trimmed().isEmpty()) return;
  const QSignalBlocker keepTheBox(m_oDirFld);
  QString folder = fromPath(cleanFolder(toPath(destination.trimmed())));
  while (!m_oDirFld->setPath(folder) && folder != "/") folder = QFileInfo(folder).path();
}

void frmScript::toggleFolderList() {
  if (m_oDirFld->isHidden()) {
    showFolderOf(m_cbPath->currentText());
    m_oDirFld->show();
    m_oDirFld->raise();
    m_oDirFld->setFocus();
  } else {
    m_oDirFld->hide();
    if (!m_oDirFld->path().isEmpty()) m_cbPath->setEditText(m_oDirFld->path());
    m_tPak->setFocus();
  }
}

bool frmScript::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_oDirFld && event->type() == QEvent::FocusOut && m_oDirFld->isVisible()) {
    if (!m_oDirFld->path().isEmpty()) m_cbPath->setEditText(m_oDirFld->path());
    m_oDirFld->hide();
  }
  return QDialog::eventFilter(watched, event);
}

void frmScript::chooseArchive() {
  core::FileDialogSettings& s = m_in.fileDialog->settings;
  s.title = "Choose Pak File";
  s.filter = "Pak Files (*.pak)|*.pak";
  s.filterIndex = 1;
  if (!m_in.settings->gameFolder.isEmpty()) s.folder = toPath(m_in.settings->gameFolder + "/zn");
  if (m_in.fileDialog->showOpen()) m_tPak->setText(fromPath(s.fileName));
}

void frmScript::cancel() { reject(); }

void frmScript::reject() {
  m_cancelRequest = true;
  QDialog::reject();
}

void frmScript::error(const QString& text) {
  m_in.messages->show(toLatin1(text), "Arcex Error", core::MessageIcon::Critical);
}

void frmScript::ok() {
  if (m_extracting) return;
  int mode = 0;
  for (int i = 0; i < 3; ++i)
    if (m_OptSel[i]->isChecked()) mode = i;
  // The members go into the folder the destination box shows, as typed or
  // as picked in the folder list (which copies its path into the box).
  const bool member = m_in.memberMode;
  const QString archiveText = m_tPak->text().trimmed();
  // While the box shows the explorer's archive, that file is taken by its
  // own bytes, which the box's text may not carry.
  const std::string archivePath =
      member && m_tPak->text() == displayPath(m_in.archivePath) ? m_in.archivePath : toPath(archiveText);
  m_in.settings->shortcutPath = m_cbPath->currentText();
  const QString destination =
      member ? m_cbPath->currentText().trimmed() : fromPath(archive::GetPath(toPath(m_tScript->text().trimmed()))).trimmed();

  if (archiveText.isEmpty()) return error("Empty Pak not allowed!");
  if (destination.isEmpty()) return error(QString("Empty ") + (member ? "Destination" : "Script") + " not allowed!");
  if (!archive::FileExists(archivePath)) return error(m_tPak->text() + " doesn't exist!");
  // A relative folder would be taken from wherever the program was started.
  if (member && !destination.startsWith('/')) return error(destination + " is not a full path!");
  if (!archive::FileExists(toPath(destination))) return error(destination + " doesn't exist!");
  if (!member) {
    accept();
    return;
  }
  // The script quotes the destination and the archiver: they must not hold
  // a character that would end the quotation or be read by the interpreter.
  if (!isScriptSafeText(toPath(destination))) return error(destination + " cannot be written into the script!");
  if (!isScriptSafeText(toPath(m_in.settings->pkzipPath))) return error(m_in.settings->pkzipPath + " cannot be written into the script!");
  extract(destination, archivePath, mode);
}

void frmScript::extract(const QString& destination, const std::string& archivePath, int mode) {
  const std::string dest = toPath(destination);
  const std::string scriptPath = dest + kScriptName;
  core::OutputFile script;
  if (!script.open(scriptPath)) {
    m_in.messages->show(script.errorText(), "Internal Error", core::MessageIcon::Critical);
    return;
  }
  m_extracting = true;
  m_cmdValidate[1]->setEnabled(false);
  m_cancelRequest = false;
  m_skipped = 0;
  m_oPBar->setValue(1);
  m_oPBar->show();
  script.write(scriptCdLine(dest));

  std::vector<bool> selected(static_cast<std::size_t>(m_in.members->count()));
  for (int row : m_in.members->selectedRows())
    if (row >= 0 && row < static_cast<int>(selected.size())) selected[static_cast<std::size_t>(row)] = true;
  const std::string pattern = toLatin1(m_tSel->text());
  const std::string archiver = toPath(m_in.settings->pkzipPath);
  int failed = 0;            // members whose wrapper or file could not be written
  std::string firstFailure;  // the first of them, with the reason
  int inPlace = 0;           // stored members written as plain files

  for (int i = 0; i < m_in.members->count(); ++i) {
    QApplication::processEvents();
    const core::MemberRow& row = m_in.members->row(i);
    const bool isSelected = static_cast<std::size_t>(i) < selected.size() && selected[static_cast<std::size_t>(i)];
    if (memberChosen(mode, pattern, row.text, isSelected)) {
      // The sizes as the member list shows them; a negative one is no size.
      const std::int32_t packed = archive::parseSizeColumnText(row.subItems[0]).value_or(-1);
      const std::int32_t original = archive::parseSizeColumnText(row.subItems[1]).value_or(-1);
      // Names are the archive's bytes, written and scripted as they are.
      if (!isScriptSafeName(row.text)) {
        ++m_skipped;  // never written into the script nor outside the destination
      } else if (packed >= 0 && original >= 0) {
        std::string why;
        if (!archive::ExtractMember(dest, archivePath, row.text, packed, original, row.tag, why)) {
          if (failed++ == 0) firstFailure = row.text + (why.empty() ? "" : ": " + why);
        } else if (packed == original) {
          ++inPlace;
        } else {
          script.write(scriptExtractLine(m_in.settings->win9x, archiver, row.text));
          script.write(scriptDelLine(row.text));
          if (archive::FileExists(dest + "pkfixed.zip")) std::remove((dest + "pkfixed.zip").c_str());
        }
      }
      const long long value = static_cast<long long>(i + 1) * 10000 / (m_itemCount + 1);
      if (value < 10001) m_oPBar->setValue(static_cast<int>(value));
      QApplication::processEvents();
    }
    if (m_cancelRequest) break;
  }

  m_extracting = false;
  if (!script.commit()) {
    m_cmdValidate[1]->setEnabled(true);
    m_in.messages->show(script.errorText(), "Internal Error", core::MessageIcon::Critical);
    return;
  }
  if (m_in.startScript) m_in.startScript(fromPath(scriptPath), inPlace);
  const bool cancelled = m_cancelRequest;  // the window has closed already
  // A member that could not be written is never passed over in silence.
  if (failed)
    m_in.messages->show(std::to_string(failed) + " member(s) could not be extracted; the first was " + firstFailure + ".",
                        "Arcex", core::MessageIcon::Warning);
  if (m_skipped)
    m_in.messages->show(std::to_string(m_skipped) +
                            " member(s) skipped: their names cannot be used as file names in the destination "
                            "or written into the script.",
                        "Arcex", core::MessageIcon::Warning);
  if (!cancelled) accept();
}

}  // namespace zen::explorer
