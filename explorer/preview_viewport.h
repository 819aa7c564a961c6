#pragma once
// The picture viewport (`oImg`): a frame that clips the preview picture
// (`oPicture`) and carries its two scroll bars (`oScroll`: bar 0 horizontal,
// bar 1 vertical). Scrolling moves the picture inside the frame; once the
// viewport is clicked, the arrow and page keys scroll it too.

#include <QFrame>
#include <QScrollBar>

#include "explorer/preview_scroll.h"
#include "explorer/qt_picture.h"

namespace zen::explorer {

class PreviewViewport final : public QFrame {
  Q_OBJECT
 public:
  explicit PreviewViewport(QWidget* parent = nullptr);

  QtPicture* oPicture() const { return m_picture; }
  QScrollBar* bar(int index) const { return m_bars[index]; }
  // The inner size in pixels: inside the frame, less the bars that show.
  QSize innerSize() const;
  // Recomputes both bars for the picture's current size (vertical, then
  // horizontal) and puts the picture where they say.
  void layoutScrollBars();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void placeBars();
  void barMoved(int index, int value);
  void placePicture();

  QtPicture* m_picture;
  QScrollBar* m_bars[2];
};

}  // namespace zen::explorer
