#pragma once
// Qt forms of the shared file dialog and the message boxes
// (core/ports/dialogs.h), used by both windows.

#include <QStringList>

#include "core/ports/dialogs.h"

class QWidget;

namespace zen::qtports {

// A QFileDialog made for each use from the settings, which stay as they
// were left until the next use changes them.
class QtFileDialog final : public core::FileDialog {
 public:
  explicit QtFileDialog(QWidget* owner) : m_owner(owner) {}
  bool showOpen() override { return show(false); }
  bool showSave() override { return show(true); }

  // "Desc|*.a;*.b|All|*.*" as Qt name filters ("Desc (*.a *.b)", "All (*)");
  // a description that already ends in its patterns keeps just them.
  static QStringList nameFilters(const std::string& filter);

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
