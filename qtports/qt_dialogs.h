#pragma once
// Qt forms of the shared file dialog and the message boxes
// (core/ports/dialogs.h), used by both windows.

#include <QStringList>

#include "core/ports/dialogs.h"

class QWidget;

namespace zen::qtports {

// A QFileDialog made for each use from the settings, which stay as they
// were left until the next use changes them. A folder or a proposed name
// that Qt cannot carry (bytes that are no UTF-8, such as a Latin-1 name)
// keeps its bytes: the folder is opened through a stand-in (a link Qt can
// name), the name is shown in its printable form ("caf\xE9.bmp") and, kept
// as it is, comes back as its own bytes.
class QtFileDialog final : public core::FileDialog {
 public:
  explicit QtFileDialog(QWidget* owner) : m_owner(owner) {}
  bool showOpen() override { return show(false); }
  bool showSave() override { return show(true); }

  // "Desc|*.a;*.b|All|*.*" as Qt name filters ("Desc (*.a *.b)", "All (*)");
  // a description that already ends in its patterns keeps just them.
  static QStringList nameFilters(const std::string& filter);
  // What the dialog shows for a path of bytes.
  static QString shownPath(const std::string& path);
  // The bytes of `chosen`, a path the dialog returned: in `shownFolder`
  // (what the dialog was given for `folder`) or below it, it is in `folder`;
  // the proposed name, shown by shownPath() and kept, is its own bytes.
  static std::string chosenPath(const QString& chosen, const QString& shownFolder, const std::string& folder,
                                const std::string& proposedName);

 private:
  bool show(bool save);
  QWidget* m_owner;
};

class QtMessageBoxes final : public core::MessageBoxes {
 public:
  explicit QtMessageBoxes(QWidget* owner) : m_owner(owner) {}
  bool askYesNo(const std::string& text, const std::string& title) override;
  void show(const std::string& text, const std::string& title, core::MessageIcon icon) override;

 private:
  QWidget* m_owner;
};

}  // namespace zen::qtports
