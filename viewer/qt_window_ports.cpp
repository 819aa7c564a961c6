/*
 * Qt dialogs behind the viewer's folder and about ports, each parented to the owner widget it was
 * constructed with.
 */
#include "viewer/qt_window_ports.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace zen::viewer {

bool QtFolderDialog::choose(const std::string& title, std::string& folder) {
  const QString chosen = QFileDialog::getExistingDirectory(m_owner, fromLatin1(title), fromPath(folder), QFileDialog::ShowDirsOnly);
  // The dialog returns an empty string when cancelled; `folder` then keeps its old value.
  if (chosen.isEmpty()) return false;
  folder = toPath(chosen);
  return true;
}

void QtAboutBox::show(const std::string& title, const std::string& version) {
  // The box lives on the stack and exec blocks until it is closed, so its child widgets, parented
  // to it, go with it on return.
  QDialog box(m_owner);
  box.setObjectName("frmAbout");
  box.setWindowTitle("About " + fromLatin1(title));
  auto* layout = new QVBoxLayout(&box);
  // The title is escaped before it goes inside the <b> tags, so a character such as < shows as
  // written.
  auto* name = new QLabel("<b>" + fromLatin1(title).toHtmlEscaped() + "</b>", &box);
  name->setAccessibleName("Title");
  auto* line = new QLabel(fromLatin1(version), &box);
  line->setAccessibleName("Version");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  layout->addWidget(name);
  layout->addWidget(line);
  layout->addWidget(buttons);
  box.exec();
}

}  // namespace zen::viewer
