#include "explorer/preview_viewport.h"

#include <QKeyEvent>

#include "explorer/window_layout.h"

namespace zen::explorer {

namespace {

constexpr int kArrowStep = 20;  // pixels an arrow key moves the picture

}  // namespace

PreviewViewport::PreviewViewport(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setAccessibleName("Preview");
  setFocusPolicy(Qt::ClickFocus);  // the keyboard scrolls the picture once it is clicked, never before
  m_picture = new QtPicture(this);
  m_picture->setObjectName("oPicture");
  // The design place of the picture inside the viewport, before any picture sizes it.
  m_picture->setGeometry(contentsRect().left() + toPixels(150), contentsRect().top(), toPixels(3735), toPixels(2415));
  m_bars[0] = new QScrollBar(Qt::Horizontal, this);
  m_bars[1] = new QScrollBar(Qt::Vertical, this);
  for (int b = 0; b < 2; ++b) {
    m_bars[b]->setAccessibleName(b ? "Preview vertical scroll bar" : "Preview horizontal scroll bar");
    m_bars[b]->setRange(0, 0);
    m_bars[b]->setSingleStep(1);
    m_bars[b]->hide();
    // A drag (Scroll) and every other change (Change) are handled alike.
    connect(m_bars[b], &QScrollBar::valueChanged, this, [this, b](int v) { barMoved(b, v); });
  }
}

QSize PreviewViewport::innerSize() const {
  QSize s = contentsRect().size();
  if (!m_bars[1]->isHidden()) s.rwidth() -= m_bars[1]->sizeHint().width();
  if (!m_bars[0]->isHidden()) s.rheight() -= m_bars[0]->sizeHint().height();
  return s.expandedTo({0, 0});
}

void PreviewViewport::layoutScrollBars() {
  const QSize picture = m_picture->QWidget::size();
  for (int b : {1, 0}) {
    QScrollBar* bar = m_bars[b];
    const PreviewBar now = previewBar(b ? picture.height() : picture.width(), b ? innerSize().height() : innerSize().width(),
                                      {!bar->isHidden(), bar->maximum(), bar->pageStep()});
    bar->setMaximum(now.maximum);  // the position stays while the bar stays shown
    bar->setPageStep(now.pageStep);
    bar->setVisible(now.visible);
    if (!now.visible) bar->setValue(0);  // a hidden bar starts again at the top or left
  }
  placeBars();
  placePicture();
}

// The picture always sits where the bars say: at the top left of the inner
// area, less the position of each bar that shows.
void PreviewViewport::placePicture() {
  const QRect c = contentsRect();
  m_picture->move(c.left() - (m_bars[0]->isHidden() ? 0 : m_bars[0]->value()),
                  c.top() - (m_bars[1]->isHidden() ? 0 : m_bars[1]->value()));
}

void PreviewViewport::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  layoutScrollBars();
}

void PreviewViewport::placeBars() {
  const QRect c = contentsRect();
  const int vw = m_bars[1]->sizeHint().width(), hh = m_bars[0]->sizeHint().height();
  const bool v = !m_bars[1]->isHidden(), h = !m_bars[0]->isHidden();
  m_bars[1]->setGeometry(c.right() + 1 - vw, c.top(), vw, c.height() - (h ? hh : 0));
  m_bars[0]->setGeometry(c.left(), c.bottom() + 1 - hh, c.width() - (v ? vw : 0), hh);
  m_bars[0]->raise();
  m_bars[1]->raise();
}

void PreviewViewport::barMoved(int, int) { placePicture(); }

void PreviewViewport::keyPressEvent(QKeyEvent* event) {
  QScrollBar* bar = nullptr;
  int to = 0;
  switch (event->key()) {
    case Qt::Key_Up: bar = m_bars[1]; to = bar->value() - kArrowStep; break;
    case Qt::Key_Down: bar = m_bars[1]; to = bar->value() + kArrowStep; break;
    case Qt::Key_Left: bar = m_bars[0]; to = bar->value() - kArrowStep; break;
    case Qt::Key_Right: bar = m_bars[0]; to = bar->value() + kArrowStep; break;
    case Qt::Key_PageUp: bar = m_bars[1]; to = bar->value() - bar->pageStep(); break;
    case Qt::Key_PageDown: bar = m_bars[1]; to = bar->value() + bar->pageStep(); break;
    case Qt::Key_Home: bar = m_bars[1]; to = bar->minimum(); break;
    case Qt::Key_End: bar = m_bars[1]; to = bar->maximum(); break;
    default: break;
  }
  if (!bar || bar->isHidden()) return QFrame::keyPressEvent(event);
  bar->setValue(to);  // kept within the bar's range
}

}  // namespace zen::explorer
