#pragma once
// While an archive member is previewed, the member list and the picture
// viewport share the member list's place side by side, with a splitter
// between them whose sizes are remembered (group "Window", value
// "MemberSplit"). The keyboard stays in the member list as it opens and
// closes. Otherwise each control has its own place, as the window's
// design gives it, and the splitter is hidden.

#include <QSplitter>

namespace zen::explorer {

class MemberSplit final : public QSplitter {
  Q_OBJECT
 public:
  // `list` and `preview` are children of `parent`, where they go back on close().
  MemberSplit(QWidget* list, QWidget* preview, QWidget* parent);

  bool isOpen() const { return m_open; }
  // Takes both controls in, shows them, and restores the remembered sizes.
  void open();
  // Gives both back to the parent: the list shown, the preview hidden, as an
  // open archive shows them. The caller places them again.
  void close();

 private:
  QWidget* m_list;
  QWidget* m_preview;
  bool m_open = false;
};

}  // namespace zen::explorer
