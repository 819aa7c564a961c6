#pragma once
// The archive member list with the bars that go above it (the filter, and
// whatever else narrows or places the list), as one piece of the window:
// laid out, shown, hidden and split beside the preview together.

#include <QWidget>

class QVBoxLayout;

namespace zen::explorer {

class QtMemberList;

class MemberPane final : public QWidget {
  Q_OBJECT
 public:
  // Takes `list` in, below the bars.
  MemberPane(QtMemberList* list, QWidget* parent);

  // Puts `bar` above the list, below the bars put before it; or above them all.
  void addBar(QWidget* bar);
  void addBarOnTop(QWidget* bar);

 private:
  QVBoxLayout* m_layout;
};

}  // namespace zen::explorer
