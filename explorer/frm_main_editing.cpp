// Editing the open PAK archive: members replaced, added, deleted and renamed
// from the Archive menu, the member list's context menu and keys, files
// dropped on the list; the changes are marked in the list and shown by the
// preview at once, and File > Save archive writes them all, off the window's
// thread behind a progress dialog that can cancel. Leaving the archive with
// unsaved changes asks first. Members dragged out of the list arrive as
// their decoded files.

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <span>

#include "archive/pak_file.h"
#include "archive/path_helpers.h"
#include "convert/import_file.h"
#include "core/vesk_files.h"
#include "core/whole_file.h"
#include "explorer/external_edits.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/member_files.h"
#include "explorer/member_preview.h"
#include "explorer/progress_run.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_ports.h"

namespace zen::explorer {

namespace fs = std::filesystem;

namespace {

// Serves as the title of the save progress dialog, the unsaved-changes question and the save
// warnings alike.
constexpr const char* kSaveTitle = "Save archive";

// Keeps only the last path component, so "data/maps/a.pak" gives "a.pak".
std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// Only the file name's extension counts, so a dot in a folder name cannot give one. Each byte is
// lowered through unsigned char because Latin-1 names hold bytes above 0x7F, which std::tolower
// must not get as negative values. This is how "PNG" and "png" compare equal below.
std::string lowerExtension(const std::string& name) {
  std::string extension = archive::GetExtension(fileNameOf(name));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The standard files Replace converts back to the game's formats.
bool isStandardFile(const std::string& extension) {
  // Callers pass lowerExtension's result, so the match ignores case.
  for (const char* standard : {"png", "gpl", "wav", "glb", "gltf", "obj"})
    if (extension == standard) return true;
  return false;
}

}  // namespace

// Every action starts disabled, and updateEditActions turns them on once an archive is open for
// editing. ExternalEdits is parented to the window and reports saved files through
// externalFileSaved.
void frmMain::createEditActions() {
  // An action meant for the list is added to the member list widget with a widget-with-children
  // context, so its key fires only while focus is in the list. Save is not added to the list.
  auto action = [&](const QString& text, const QKeySequence& keys, bool inList) {
    auto* a = new QAction(text, this);
    a->setShortcut(keys);
    a->setEnabled(false);
    if (inList) {
      // The keys act in the member list only: Del elsewhere is not a member's.
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      m_oListView->addAction(a);
    }
    return a;
  };
  ArchiveActions& a = m_archiveActions;
  a.replace = action("&Replace member ...", QKeySequence("Ctrl+R"), true);
  a.add = action("&Add files ...", QKeySequence(Qt::Key_Insert), true);
  a.remove = action("&Delete members", QKeySequence(QKeySequence::Delete), true);
  a.rename = action("Re&name member ...", QKeySequence(Qt::Key_F2), true);
  a.save = action("Save a&rchive", QKeySequence("Ctrl+S"), false);
  connect(a.replace, &QAction::triggered, this, &frmMain::replaceMemberCommand);
  connect(a.add, &QAction::triggered, this, &frmMain::addFilesCommand);
  connect(a.remove, &QAction::triggered, this, &frmMain::deleteMembersCommand);
  connect(a.rename, &QAction::triggered, this, &frmMain::renameMemberCommand);
  connect(a.save, &QAction::triggered, this, &frmMain::saveArchiveCommand);
  m_editExternally = action("&Edit externally", QKeySequence("Ctrl+E"), true);
  connect(m_editExternally, &QAction::triggered, this, &frmMain::editExternallyCommand);
  // The watcher of files written out for editing; its saved signal is the only way a change made
  // in another program comes back.
  m_externalEdits = new ExternalEdits(this);
  connect(m_externalEdits, &ExternalEdits::saved, this, &frmMain::externalFileSaved);

  // Save archive goes just before the File menu's Show entry, so it sits with the file commands.
  if (QMenu* file = menuBar()->findChild<QMenu*>("mnuFile")) file->insertAction(m_mnuSubFile.show, a.save);
  auto* menu = new QMenu("&Archive", menuBar());
  menu->setObjectName("mnuArchive");
  for (QAction* each : {a.replace, a.add, a.remove, a.rename}) menu->addAction(each);
  menu->addSeparator();
  menu->addAction(m_editExternally);
  // The Archive menu sits before Tools when that menu exists, and last in the menu bar otherwise.
  if (QMenu* tools = menuBar()->findChild<QMenu*>("mnuTools")) menuBar()->insertMenu(tools->menuAction(), menu);
  else menuBar()->addMenu(menu);

  // Files dropped on the list take the same path as Add files, including the check that editing is
  // allowed.
  connect(m_oListView, &QtMemberList::filesDropped, this, &frmMain::stageFiles);
  // Dragging rows out asks membersAsFiles for the data at drag time, so each drag writes the
  // members as they are then.
  m_oListView->table().setDragData([this](const std::vector<int>& rows) { return membersAsFiles(rows); });
  // An empty set of questions installs the dialog-based default for all three.
  setEditQuestions({});
}

// Any question left empty is filled with a dialog, so a caller may supply some of the three and
// keep the defaults for the rest.
void frmMain::setEditQuestions(EditQuestions questions) {
  if (!questions.files)
    questions.files = [this](const QString& title, bool many) {
      const QString folder = fromPath(m_fileDialog->settings.folder);
      if (many) return QFileDialog::getOpenFileNames(this, title, folder);
      const QString file = QFileDialog::getOpenFileName(this, title, folder);
      return file.isEmpty() ? QStringList() : QStringList{file};
    };
  if (!questions.name)
    questions.name = [this](const QString& title, const QString& name) -> std::optional<QString> {
      bool ok = false;
      const QString given = QInputDialog::getText(this, title, "New name:", QLineEdit::Normal, name, &ok);
      if (!ok) return std::nullopt;
      return given;
    };
  if (!questions.unsaved)
    questions.unsaved = [this](const QString& text) {
      // Save is the default button; closing the box any other way falls to Cancel, so the archive
      // stays open.
      QMessageBox box(QMessageBox::Question, kSaveTitle, text,
                      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
      box.setDefaultButton(QMessageBox::Save);
      switch (box.exec()) {
        case QMessageBox::Save: return UnsavedAnswer::Save;
        case QMessageBox::Discard: return UnsavedAnswer::Discard;
        default: return UnsavedAnswer::Cancel;
      }
    };
  m_questions = std::move(questions);
}

// The edit commands are also enabled inside a nested archive, so that canEdit can explain the
// refusal there. Save is enabled only while the edit holds changes.
void frmMain::updateEditActions() {
  const bool open = m_editing.active() || m_nesting.nested();  // inside an archive they say why they cannot
  for (QAction* a : {m_archiveActions.replace, m_archiveActions.add, m_archiveActions.remove, m_archiveActions.rename,
                     m_editExternally})
    a->setEnabled(open);
  m_archiveActions.save->setEnabled(m_editing.hasChanges());
}

// The member count handed to the edit is the number of rows the list shows at this moment, so the
// list must already be filled.
void frmMain::beginArchiveEdit(const std::string& path) {
  if (m_editing.active() && m_editing.path() == path) return;  // activated again: the changes stay
  m_editing.begin(path, static_cast<std::size_t>(m_oListView->count()));
  updateEditActions();
}

// The nested check comes first so that it gives its own message. With no active edit or no file in
// the panes the command quietly does nothing. A problem recorded by the edit blocks every change
// and is shown each time one is tried.
bool frmMain::canEdit() {
  if (refuseNestedEdit() || !m_editing.active() || m_panesFile.empty()) return false;
  if (m_editing.problem().empty()) return true;
  m_messages->show(m_editing.problem(), "Archive", core::MessageIcon::Warning);
  return false;
}

// The list's rows and change marks are rebuilt as a whole from the edit's state, so the list never
// keeps marks of its own. After that the action states and the status note follow the new state.
void frmMain::showEditedRows() {
  std::vector<RowChange> changes;
  std::vector<core::MemberRow> rows = m_editing.rows(changes);
  m_oListView->replaceRows(std::move(rows), std::move(changes));
  updateEditActions();
  if (m_editing.hasChanges()) m_panels[0]->setText("Unsaved changes: File > Save archive (Ctrl+S) writes them");
}

// With no changes this returns true without asking. Otherwise the command's name is both the
// question's subject and its title.
bool frmMain::goOnWithoutChanges(const char* command) {
  if (!m_editing.hasChanges()) return true;
  return m_messages->askYesNo(fileNameOf(m_editing.path()) + " has unsaved changes. " + command +
                                  " takes the members as the archive on disk holds them: new and replaced members "
                                  "are left out.\r\nGo on? (File > Save archive writes the changes first.)",
                              command);
}

// An empty string means success, so callers pass an edit call's result straight in.
void frmMain::reportEditProblems(const std::string& problems, const char* title) {
  if (!problems.empty()) m_messages->show(problems, title, core::MessageIcon::Warning);
}

// ---- the commands

std::optional<MemberSource> frmMain::memberSource(int i) {
  // Rows outside the list and deleted rows have no source.
  if (i < 0 || i >= m_oListView->count() || m_editing.deleted(static_cast<std::size_t>(i))) return std::nullopt;
  const core::MemberRow& row = m_oListView->row(i);
  // The entry starts with zero sizes, and the content is whatever the edit holds for the row, if
  // anything.
  MemberSource source{row.text, {row.text, row.tag, 0, 0}, m_editing.content(static_cast<std::size_t>(i))};
  const auto packedSize = archive::parseSizeColumnText(row.subItems[0]);
  const auto originalSize = archive::parseSizeColumnText(row.subItems[1]);
  // The sizes come from the first two size columns. When either does not parse, the row can still
  // be read only if it has staged content, such as an added member.
  if (packedSize && originalSize) source.entry = {row.text, row.tag, *packedSize, *originalSize};
  else if (!source.content) return std::nullopt;
  return source;
}

// The file goes in unchanged unless it is a standard file and the member is of another kind. For a
// member "valley.btm", a file "x.txt" or "y.btm" goes in unchanged, while "x.png" is converted
// into the member's format.
std::optional<archive::MemberContent> frmMain::contentForMember(int row, const std::string& path) {
  const std::string name = m_editing.name(static_cast<std::size_t>(row));
  const std::string extension = lowerExtension(path);
  // A member that is itself a PNG (or WAV, ...) takes the file as it is.
  if (!isStandardFile(extension) || extension == lowerExtension(name)) return archive::MemberContent::file(path);

  const QString title = "Replace " + fromLatin1(name);
  const std::optional<MemberSource> source = memberSource(row);
  std::vector<std::uint8_t> replaced;
  std::string problem;
  // The conversion is given the member's present bytes, up to kMaxImportFileSize, so a member that
  // cannot be read also stops the replacement.
  if (!source || !readMemberBytes(m_panesFile, *source, convert::kMaxImportFileSize, replaced, problem)) {
    m_messages->show(name + " cannot be read to convert " + path + " to its format: " + problem, toLatin1(title),
                     core::MessageIcon::Warning);
    return std::nullopt;
  }
  convert::ImportOptions options;
  // amh is the only option set here.
  options.amh = lowerExtension(name) == "amh";  // a model goes back to the member's own mesh format
  // The flag is shared with the progress dialog, whose cancel sets it.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // The work captures the path, the options and the moved member bytes by value, so it holds its
  // own copies while it runs.
  const convert::ImportedFile imported = runWithProgress<convert::ImportedFile>(
      this, title, "Converting " + fromPath(fs::path(path).filename().string()) + " ...", 0, stop, {},
      [path, options, replaced = std::move(replaced)] {
        return convert::importFile(path, options, std::span<const std::uint8_t>(replaced));
      });
  if (*stop) return std::nullopt;  // the conversion was let run to its end, and is dropped
  // Only the piece with an empty suffix becomes the member; pieces carrying a suffix are not used
  // here.
  const auto piece = std::find_if(imported.conversion.files.begin(), imported.conversion.files.end(),
                                  [](const core::OutputPiece& p) { return p.suffix.empty(); });
  // The message uses the import's own reason when it has one, and the conversion's error
  // otherwise.
  if (imported.outcome != convert::ImportedFile::Outcome::Converted || piece == imported.conversion.files.end()) {
    m_messages->show(path + " cannot replace " + name + ":\r\n" +
                         (imported.why.empty() ? imported.conversion.error : imported.why),
                     toLatin1(title), core::MessageIcon::Warning);
    return std::nullopt;
  }
  // A file of another kind than the member (a sound for a picture) is rarely meant.
  const std::string made = lowerExtension(imported.gameName);
  // The member keeps its name whatever was made, so a file converted to another format needs a yes
  // before it goes in.
  if (made != lowerExtension(name) &&
      !m_messages->askYesNo(path + " converts to a ." + made + " file, and " + name +
                                " is none.\r\nReplace it all the same?",
                            toLatin1(title)))
    return std::nullopt;
  // A note from the conversion goes to the status panel and does not interrupt the user.
  if (!imported.conversion.note.empty()) m_panels[0]->setText(fromLatin1(imported.conversion.note));
  // The converted bytes are moved out of the result; the label names the source file so the change
  // can be traced.
  return archive::MemberContent::bytes(std::move(piece->bytes), path + " (converted)");
}

// A deleted row cannot be replaced, and nothing is shown for it. Only one file is asked for.
void frmMain::replaceMemberCommand() {
  const int row = m_oListView->currentRow();
  if (row < 0 || !canEdit()) return;
  if (m_editing.deleted(static_cast<std::size_t>(row))) return;
  const QString name = fromLatin1(m_editing.name(static_cast<std::size_t>(row)));
  const QStringList files = m_questions.files("Replace " + name, false);
  if (files.isEmpty()) return;
  std::optional<archive::MemberContent> content = contentForMember(row, toPath(files.front()));
  if (!content) return;
  // The rows are redrawn even when the replacement reports a problem.
  reportEditProblems(m_editing.replace(static_cast<std::size_t>(row), std::move(*content)), "Replace member");
  showEditedRows();
}

// stageFiles checks canEdit again, which is needed for drops, since they reach it directly.
void frmMain::addFilesCommand() {
  if (!canEdit()) return;
  const QStringList files = m_questions.files("Add files to the archive", true);
  if (!files.isEmpty()) stageFiles(files);
}

// Each path is handled on its own, and a failure does not stop the rest. Problems are gathered one
// per line and shown once, after the rows are redrawn.
void frmMain::stageFiles(const QStringList& paths) {
  if (!canEdit()) return;
  std::string problems;
  for (const QString& each : paths) {
    const std::string path = toPath(each);
    std::error_code error;
    // A missing path, a folder or a failed check all count as not a file; the error code is not
    // reported.
    if (!fs::is_regular_file(path, error)) {
      problems += path + ": not a file; only files go into an archive\r\n";
      continue;
    }
    const std::string name = fileNameOf(path);
    // A member with the same name is looked for first.
    std::vector<std::size_t> found = m_editing.find(name);
    // A standard file export made of a member ("valley.btm.png") goes back
    // into that member, converted.
    std::string member = name;
    if (found.empty() && isStandardFile(lowerExtension(name))) {
      // The exported name is used only when the archive has a member of that name; otherwise the
      // file is added under its own name.
      const std::string imported = convert::importedName(path, {});
      if (!imported.empty() && !(found = m_editing.find(imported)).empty()) member = imported;
    }
    std::string problem;
    // When the replacement is declined, or the conversion gives nothing, problem stays empty and
    // the file is simply left out.
    if (found.empty()) {
      problem = m_editing.add(name, archive::MemberContent::file(path));
    } else if (m_messages->askYesNo("The archive has a member named " + member + ".\r\nReplace it with " + path +
                                        (member == name ? "?" : ", converted to its format?"),
                                    "Replace member")) {
      // When several rows share the name, the first one is replaced.
      std::optional<archive::MemberContent> content = contentForMember(static_cast<int>(found.front()), path);
      if (content) problem = m_editing.replace(found.front(), std::move(*content));
    }
    if (!problem.empty()) problems += path + ": " + problem + "\r\n";
  }
  showEditedRows();
  reportEditProblems(problems, "Add files");
}

// The selected rows are deleted, or the current row when none is selected.
void frmMain::deleteMembersCommand() {
  if (!canEdit()) return;
  std::vector<int> rows = m_oListView->selectedRows();
  if (rows.empty() && m_oListView->currentRow() >= 0) rows.push_back(m_oListView->currentRow());
  bool changed = false;
  for (int row : rows)
    if (!m_editing.deleted(static_cast<std::size_t>(row)))
      changed |= m_editing.remove(static_cast<std::size_t>(row)).empty();
  if (changed) showEditedRows();
}

void frmMain::renameMemberCommand() {
  const int row = m_oListView->currentRow();
  // A deleted row cannot be renamed.
  if (row < 0 || !canEdit() || m_editing.deleted(static_cast<std::size_t>(row))) return;
  const std::string old = m_editing.name(static_cast<std::size_t>(row));
  const std::optional<QString> given = m_questions.name("Rename " + fromLatin1(old), fromLatin1(old));
  if (!given) return;
  // Member names are Latin-1 bytes; a character Latin-1 lacks cannot be one.
  for (QChar c : *given)
    if (c.unicode() > 0xFF) {
      reportEditProblems("\"" + given->toStdString() + "\": member names hold Latin-1 characters only", "Rename member");
      return;
    }
  // After the check every character fits in one Latin-1 byte, so the conversion keeps the name as
  // given.
  reportEditProblems(m_editing.rename(static_cast<std::size_t>(row), toLatin1(*given)), "Rename member");
  showEditedRows();
}

// ---- editing in another program

void frmMain::editExternallyCommand() {
  const int row = m_oListView->currentRow();
  if (row < 0 || !canEdit()) return;
  const std::optional<MemberSource> source = memberSource(row);
  if (!source) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string problem;
  // The member is written out to a file; an empty return means the write failed, with the reason
  // in problem. The wait cursor covers that write only.
  const std::string file = m_externalEdits->start(m_panesFile, *source, problem);
  QApplication::restoreOverrideCursor();
  const std::string title = "Edit externally";
  if (file.empty()) {
    m_messages->show(source->name + " cannot be written out for editing:\r\n" + problem, title,
                     core::MessageIcon::Warning);
    return;
  }
  const QString shown = fromPath(file);
  bool opened = false;
  // The order is the injected opener, then the editor named in the settings with the file as its
  // one argument, then the desktop's default program for the file.
  if (m_externalOpener) opened = m_externalOpener(shown);
  else if (!m_settings.editorPath.trimmed().isEmpty())
    opened = QProcess::startDetached(m_settings.editorPath.trimmed(), {shown});
  else opened = QDesktopServices::openUrl(QUrl::fromLocalFile(shown));
  if (!opened) {
    // The message names the configured editor when there is one, and points to the options
    // otherwise.
    m_messages->show(file + " could not be opened" +
                         (m_settings.editorPath.trimmed().isEmpty()
                              ? std::string(": the desktop has no program for it (Tools > Options names one)")
                              : " with " + toLatin1(m_settings.editorPath.trimmed())),
                     title, core::MessageIcon::Warning);
    return;
  }
  m_panels[0]->setText("Editing " + fromLatin1(source->name) + " in another program: saving it there offers to put it back");
}

// The notice names the archive and the member, not a row, because rows may have changed since the
// edit began.
void frmMain::externalFileSaved(const std::string& file, const std::string& archivePath, const std::string& memberName) {
  const std::string title = "Edit externally";
  // While a save, a reopen or another notice is in progress, this one is tried again every 300 ms
  // until the window is free.
  if (m_editBusy) {
    QTimer::singleShot(300, this, [=, this] { externalFileSaved(file, archivePath, memberName); });
    return;
  }
  // A notice for an archive that is closed, or is not the one being edited, only sets the status
  // text.
  if (!m_editing.active() || m_editing.path() != archivePath) {
    m_panels[0]->setText(fromPath(file) + " was saved; its archive is no longer open");
    return;
  }
  // The member is found by its present name, so a member renamed meanwhile is reported as gone.
  const std::vector<std::size_t> rows = m_editing.find(memberName);
  if (rows.empty()) {
    m_messages->show(file + " was saved, but " + fileNameOf(archivePath) + " has no member named " + memberName +
                         " any more",
                     title, core::MessageIcon::Warning);
    return;
  }
  // The busy flag holds through the question and any conversion, which can let events run, so a
  // second notice waits instead of opening a second dialog.
  m_editBusy = true;
  const bool wanted = m_messages->askYesNo(file + " was saved in another program.\r\nPut the change into " +
                                               fileNameOf(archivePath) + " as " + memberName + "?",
                                           title);
  std::optional<archive::MemberContent> content;
  if (wanted) content = contentForMember(static_cast<int>(rows.front()), file);
  m_editBusy = false;
  if (!content) return;
  // A file taken as it is gets read into bytes now, because the staged member would otherwise read
  // the file again at save time.
  if (content->isFile()) {
    // The file as saved now: the program may write it again before the archive is.
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!core::readFileLimited(file, convert::kMaxImportFileSize, bytes, problem)) {
      m_messages->show(problem, title, core::MessageIcon::Warning);
      return;
    }
    content = archive::MemberContent::bytes(std::move(bytes), file);
  }
  reportEditProblems(m_editing.replace(rows.front(), std::move(*content)), "Edit externally");
  showEditedRows();
}

// ---- saving

bool frmMain::saveArchiveCommand() {
  // Returns false when there is nothing to save or the write was cancelled or failed. It returns
  // true only after the saved archive is shown again.
  if (!m_editing.hasChanges()) return false;
  if (!writeArchive()) return false;
  reopenArchive();
  return true;
}

bool frmMain::writeArchive() {
  const std::string path = m_editing.path();
  archive::PakEdit::WriteOptions options;
  // An archive replaced on disk since it was opened is written over only after a yes.
  if (m_editing.diskState() == archive::PakEdit::DiskState::Replaced) {
    if (!m_messages->askYesNo(path + " was replaced on disk by another program since it was opened.\r\n"
                              "Save the changes over it? What that program wrote would be lost.",
                              kSaveTitle)) {
      m_panels[0]->setText("Not saved: the archive on disk is as the other program left it");
      return false;
    }
    options.overReplacedArchive = true;
  }
  // An archive written in place, or gone, is refused by the save, which says so.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto done = std::make_shared<std::atomic<std::uint64_t>>(0);
  auto total = std::make_shared<std::atomic<std::uint64_t>>(0);
  // The callback runs during the write; it publishes the counts for the dialog and returns false
  // once cancel is pressed, which asks the write to stop.
  options.progress = [stop, done, total](std::uint64_t d, std::uint64_t t) {
    *done = d;
    *total = t;
    return !*stop;
  };
  options.onWritten = m_saveObserver;
  constexpr int kSteps = 1000;
  m_editBusy = true;
  // The count done is scaled to 0..999 of the 1000 steps: with 4000 bytes in total and 2000 done
  // this gives 2000 × 999 / 4000 = 499. A total of zero shows 0 and avoids dividing by zero.
  const archive::PakEdit::WriteResult result = runWithProgress<archive::PakEdit::WriteResult>(
      this, kSaveTitle, "Saving " + fromLatin1(fileNameOf(path)) + " ...", kSteps, stop,
      [done, total] { return *total ? *done * (kSteps - 1) / *total : 0; },
      [this, options] { return m_editing.write(options); });
  m_editBusy = false;
  // A cancelled write and a failed one both leave the changes staged; only the message differs.
  if (result.cancelled) {
    m_panels[0]->setText("Save cancelled: the archive is as it was, the changes are still to save");
    return false;
  }
  if (!result.ok()) {
    m_messages->show("The archive was not saved; the changes are still to save.\r\n" + result.problem, kSaveTitle,
                     core::MessageIcon::Critical);
    return false;
  }
  return true;
}

// The saved archive is shown as it now is, the cursor on the member it was on.
void frmMain::reopenArchive() {
  // The member's name is kept rather than its row, because deleted and added members move the rows
  // once the archive is read again.
  const int current = m_oListView->currentRow();
  const std::string name = current >= 0 ? m_editing.name(static_cast<std::size_t>(current)) : std::string();
  // Showing the archive lets events run (the busy cursor is drawn): an
  // external save told meanwhile waits for the archive to be open again.
  m_editBusy = true;
  // The edit ends and the handler forgets the archive, so that it is read from disk again.
  // Clearing the panes' file makes selectFile treat it as new, and activateFile then shows the
  // archive and begins a fresh edit.
  m_editing.end();
  registry().Forget();
  m_panesFile.clear();
  selectFile();
  activateFile();
  m_editBusy = false;
  // The first row carrying the name gets the cursor; with no name kept, none does.
  for (int row = 0; row < m_oListView->count(); ++row)
    if (!name.empty() && m_oListView->row(row).text == name) {
      m_oListView->setCurrentRow(row);
      break;
    }
  // activateFile has set the panes' file again, so the name shown is the reopened archive.
  m_panels[0]->setText("Saved " + fromLatin1(fileNameOf(m_panesFile)));
}

// True means the archive may be left. When a save is chosen but the write fails or is cancelled,
// the answer is false and the archive stays, with its changes. Both Save and Discard end the edit.
bool frmMain::leaveArchive() {
  if (!m_editing.hasChanges()) return true;
  const QString text = "The archive " + fromLatin1(fileNameOf(m_editing.path())) +
                       " has unsaved changes.\nSave them before it is closed?";
  switch (m_questions.unsaved(text)) {
    case UnsavedAnswer::Save:
      if (!writeArchive()) return false;
      m_editing.end();
      return true;
    case UnsavedAnswer::Discard: m_editing.end(); return true;
    default: return false;
  }
}

// ---- members as files

bool frmMain::saveChangedMember() {
  // Returns false without acting when there is no row, when the row is deleted, or when the row
  // carries no change. From then on it returns true whatever happens, including a cancelled dialog
  // or a failed write.
  const std::vector<int> selected = m_oListView->selectedRows();
  const int row = selected.empty() ? m_oListView->currentRow() : selected.front();
  if (row < 0 || m_editing.deleted(static_cast<std::size_t>(row)) ||
      m_oListView->table().change(row).text.empty())
    return false;
  const std::optional<MemberSource> source = memberSource(row);
  if (!source) return false;
  core::FileDialogSettings& settings = m_fileDialog->settings;
  // The dialog takes any file, proposes a name from the member's, and adds no extension.
  settings.filter = "All Files (*.*)|*.*";
  settings.filterIndex = 1;
  settings.fileName = archive::proposedFileName(source->name);
  settings.defaultExtension.clear();
  settings.flags = core::dialog_flag::kPathMustExist;
  if (!m_fileDialog->showSave() || settings.fileName.empty()) return true;
  const std::string path = settings.fileName;
  // Writing the member over its own archive is refused, since the member is read from that very
  // file.
  if (archive::isSameFile(path, m_panesFile)) {
    m_messages->show(path + " is the archive the member is in; choose another file", "Save member",
                     core::MessageIcon::Warning);
    return true;
  }
  if (archive::FileExists(path) && !m_messages->askYesNo(core::overwriteQuestion(path), "Save member")) return true;
  if (const std::string problem = writeMemberFile(m_panesFile, *source, path); !problem.empty())
    m_messages->show(path + " was not written: " + problem, "Save member", core::MessageIcon::Warning);
  // The file list is refreshed so that a newly written file shows in it.
  m_oFile->refresh();
  return true;
}

// nullptr means the drag carries no data: no archive is in the panes, no row can be read, or
// nothing was written.
QMimeData* frmMain::membersAsFiles(const std::vector<int>& rows) {
  if (m_panesFile.empty()) return nullptr;
  std::vector<MemberSource> members;
  for (int i : rows)
    if (std::optional<MemberSource> source = memberSource(i)) members.push_back(std::move(*source));
  if (members.empty()) return nullptr;
  // The temporary folder is made on the first drag and kept by the window, and each later drag
  // reuses it.
  if (!m_dragFolder) m_dragFolder = std::make_unique<QTemporaryDir>();
  if (!m_dragFolder->isValid()) {
    m_panels[0]->setText("No folder for the dragged members: " + m_dragFolder->errorString());
    return nullptr;
  }
  // Each drag has a folder of its own: an earlier drag's files may still be in use.
  const std::string folder = toPath(m_dragFolder->filePath(QString::number(++m_drags)));
  std::error_code error;
  fs::create_directories(folder, error);
  const WrittenMembers written = writeMemberFiles(m_panesFile, members, folder);
  // Problems become a single line for the status panel, while the members that were written still
  // drag.
  if (!written.problems.empty()) m_panels[0]->setText(fromLatin1(written.problems).trimmed().replace('\n', "; "));
  if (written.paths.empty()) return nullptr;
  QList<QUrl> urls;
  // Only files that were actually written become URLs in the drag data.
  for (const std::string& path : written.paths) urls << QUrl::fromLocalFile(fromPath(path));
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

}  // namespace zen::explorer
