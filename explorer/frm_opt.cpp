/*
 * Builds the Options dialog and moves values between its fields and the program's settings. The
 * constructor places every control, loads the current settings into the fields, then widens
 * captions. Each "..." button fills its own field from the shared file dialog. Ok checks the
 * shortcut folder before anything is written, then writes the trimmed fields to the settings store
 * and to the settings in memory and accepts; Cancel only rejects, so nothing is stored.
 */
#include "explorer/frm_opt.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "archive/path_helpers.h"
#include "explorer/window_layout.h"
#include "qtports/qt_text.h"
#include "qtports/widget_setup.h"

namespace zen::explorer {

using qtports::fromPath;
using qtports::place;
using qtports::toLatin1;
using qtports::toPath;

frmOpt::frmOpt(ProgramSettings& settings, SettingsStore& store, core::FileDialog& fileDialog,
               core::MessageBoxes& messages, QWidget* owner)
    : QDialog(owner), m_settings(settings), m_store(store), m_fileDialog(fileDialog), m_messages(messages) {
  // loadValues writes into the fields that createControls makes, so it must come second.
  createControls();
  loadValues();
  qtports::fitCaptions(this);  // captions cut in the font in use are widened
}

void frmOpt::createControls() {
  setWindowTitle("Options");
  setObjectName("frmOpt");
  // The frame placed next starts at -40 and is 2440 high, so its bottom ends at 2400, the window's
  // bottom edge.
  setFixedSize(toPixels(4920), toPixels(2400));
  // The controls sit in a borderless frame at (40, -40).
  auto* frame = place(new QFrame(this), 40, -40, 4920, 2440);
  frame->setFrameShape(QFrame::NoFrame);

  auto label = [&](int index, const char* text, int l, int t, int w, int h) {
    auto* lPath = place(new QLabel(text, frame), l, t, w, h);
    lPath->setObjectName(QString("lPath%1").arg(index));
    return lPath;
  };
  auto field = [&](const char* name, const char* accessible, int l, int t, int w, int h) {
    auto* edit = place(new QLineEdit(frame), l, t, w, h);
    edit->setObjectName(name);
    edit->setAccessibleName(accessible);
    return edit;
  };
  auto button = [&](const char* name, const char* text, const char* accessible, int l, int t, int w, int h) {
    auto* b = place(new QPushButton(text, frame), l, t, w, h);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    // No button becomes the default when it takes focus, so Enter in a field presses none of them.
    b->setAutoDefault(false);
    return b;
  };

  QLabel* l0 = label(0, "PKZip Location :", 105, 240, 1350, 255);
  m_tPath = field("tPath", "PKZip Location", 1545, 200, 2895, 285);
  m_cmdPath = button("cmdPath", "...", "Browse for PKZip", 4485, 200, 280, 280);
  QLabel* l1 = label(1, "Arcex Location :", 120, 600, 1365, 255);
  m_tPak = field("tPak", "Arcex Location", 1560, 560, 2895, 285);
  m_Command1 = button("Command1", "...", "Browse for Arcex", 4485, 560, 280, 280);
  QLabel* l2 = label(2, "Custom Shortcut :", 45, 1005, 1440, 255);
  m_tShortcut = field("tShortcut", "Custom Shortcut", 1560, 960, 2895, 285);
  l0->setBuddy(m_tPath);
  l1->setBuddy(m_tPak);
  l2->setBuddy(m_tShortcut);
  QLabel* l3 = label(3, "Edit Members With :", 45, 1365, 1440, 255);
  m_tEditor = field("tEditor", "Program that edits members (empty: the desktop's for each type)", 1560, 1320, 2895, 285);
  m_cmdEditor = button("cmdEditor", "...", "Browse for the program that edits members", 4485, 1320, 280, 280);
  l3->setBuddy(m_tEditor);
  m_optOS[0] = place(new QRadioButton("Win 9.x", frame), 1680, 1680, 975, 255);
  m_optOS[1] = place(new QRadioButton("Win NT", frame), 2880, 1680, 975, 255);
  m_optOS[0]->setObjectName("optOS0");
  m_optOS[1]->setObjectName("optOS1");
  // Index 1 is Ok and index 0 is Cancel; cmdValidate(index) uses the same order.
  m_cmdValidate[1] = button("cmdValidate1", "&Ok", "Ok", 2880, 2040, 975, 350);
  m_cmdValidate[0] = button("cmdValidate0", "&Cancel", "Cancel", 3915, 2040, 975, 350);

  connect(m_cmdPath, &QPushButton::clicked, this, [this] { browse(m_tPath); });
  connect(m_Command1, &QPushButton::clicked, this, [this] { browse(m_tPak); });
  connect(m_cmdEditor, &QPushButton::clicked, this, [this] { browse(m_tEditor); });
  connect(m_cmdValidate[1], &QPushButton::clicked, this, &frmOpt::ok);
  connect(m_cmdValidate[0], &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects too
}

void frmOpt::loadValues() {
  m_tPak->setText(m_settings.arcexPath);
  m_tPath->setText(m_settings.pkzipPath);
  m_tShortcut->setText(m_settings.shortcutPath);
  m_tEditor->setText(m_settings.editorPath);
  // Both radio buttons share the frame as parent and are auto-exclusive, so checking one unchecks
  // the other: win9x true checks "Win 9.x", false checks "Win NT".
  m_optOS[m_settings.win9x ? 0 : 1]->setChecked(true);
}

// The shared dialog shows whatever filter, title and folder it was last
// given: the browse buttons set none of them.
void frmOpt::browse(QLineEdit* field) {
  if (m_fileDialog.showOpen()) field->setText(fromPath(m_fileDialog.settings.fileName));
}

void frmOpt::ok() {
  // The trimmed text is written back at once, so the field shows the cleaned value even when the
  // check below fails.
  QString shortcut = m_tShortcut->text().trimmed();
  m_tShortcut->setText(shortcut);
  if (!shortcut.isEmpty()) {
    // Appends a slash when it is missing: " /data " becomes "/data/". The existence check and the
    // stored value both use this form.
    if (!shortcut.endsWith('/')) {
      shortcut += '/';
      m_tShortcut->setText(shortcut);
    }
    if (!archive::FileExists(toPath(shortcut))) {
      m_messages.show(toLatin1(shortcut + " doesn't exist!"), "Custom Shortcut Error", core::MessageIcon::Critical);
      return;  // the window stays open and nothing is saved
    }
    // An empty field reaches no check and leaves shortcutPath as it was.
    m_settings.shortcutPath = shortcut;
  }
  // Each path is trimmed again here, so keys and memory get the same text the fields show without
  // their surrounding spaces.
  m_store.write("ArcexPath", m_tPak->text().trimmed());
  m_store.write("PkzipPath", m_tPath->text().trimmed());
  m_store.write("ShortCutPath", m_settings.shortcutPath);
  m_store.write("Win9x", m_optOS[0]->isChecked() ? "True" : "False");
  m_store.write("EditorPath", m_tEditor->text().trimmed());
  m_settings.editorPath = m_tEditor->text().trimmed();
  m_settings.pkzipPath = m_tPath->text().trimmed();
  m_settings.arcexPath = m_tPak->text().trimmed();
  accept();
}

}  // namespace zen::explorer
