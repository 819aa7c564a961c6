#include "qtports/widget_setup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolBar>
#include <QToolButton>
#include <vector>

namespace zen::qtports {

namespace {

// Containers whose children are placed by design rectangles, not by the
// widget itself.
bool isPlainContainer(const QWidget* w) {
  return qobject_cast<const QGroupBox*>(w) || w->metaObject() == &QFrame::staticMetaObject ||
         w->metaObject() == &QWidget::staticMetaObject;
}

// Sizes along one direction: x and width, or y and height.
int start(const QWidget* w, Qt::Orientation o) { return o == Qt::Horizontal ? w->x() : w->y(); }
int extent(const QWidget* w, Qt::Orientation o) { return o == Qt::Horizontal ? w->width() : w->height(); }
int need(const QWidget* w, Qt::Orientation o) {
  if (o == Qt::Horizontal) return captionWidth(w);
  // Text fields beside the captions take their text's height too.
  const bool text = qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
                    qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w);
  return text ? w->sizeHint().height() : 0;
}

void grow(QWidget* w, Qt::Orientation o, int growth) {
  if (growth <= 0) return;
  if (o == Qt::Horizontal) {
    const int width = w->width() + growth;
    if (w->minimumWidth() == w->maximumWidth()) w->setFixedWidth(width);
    w->resize(width, w->height());
  } else {
    const int height = w->height() + growth;
    if (w->minimumHeight() == w->maximumHeight()) w->setFixedHeight(height);
    w->resize(w->width(), height);
  }
}

// Fits the captions among `container`'s children in one direction; returns
// how much further (right or down) its content now reaches.
int fitChildren(QWidget* container, Qt::Orientation o) {
  struct Child {
    QWidget* widget;
    int begin, end, growth, shift;
  };
  std::vector<Child> children;
  for (QObject* object : container->children()) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w || w->isWindow()) continue;
    Child c{w, start(w, o), start(w, o) + extent(w, o), 0, 0};
    if (isPlainContainer(w)) c.growth = fitChildren(w, o);
    else c.growth = std::max(0, need(w, o) - extent(w, o));
    children.push_back(c);
  }
  // A control moves by the most that any control wholly before it (left of
  // it, or above it) moved and grew: whole columns and rows move together,
  // chains add up.
  std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.begin < b.begin; });
  int oldReach = 0, newReach = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    Child& c = children[i];
    for (std::size_t j = 0; j < i; ++j)
      if (children[j].end <= c.begin) c.shift = std::max(c.shift, children[j].shift + children[j].growth);
    oldReach = std::max(oldReach, c.end);
    newReach = std::max(newReach, c.end + c.shift + c.growth);
  }
  for (const Child& c : children) {
    if (c.shift) c.widget->move(c.widget->pos() + (o == Qt::Horizontal ? QPoint(c.shift, 0) : QPoint(0, c.shift)));
    grow(c.widget, o, c.growth);  // a container grows to hold what grew inside it
  }
  return std::max(0, newReach - oldReach);
}

}  // namespace

void nameOverflowButton(QToolBar* toolbar, const QString& name) {
  // Qt's own name for the button, the one way to find it.
  if (auto* more = toolbar->findChild<QToolButton*>("qt_toolbar_ext_button", Qt::FindDirectChildrenOnly))
    more->setAccessibleName(name);
}

int captionWidth(const QWidget* w) {
  if (const auto* button = qobject_cast<const QPushButton*>(w)) {
    QString text = button->text();
    text.replace("&&", QChar(1)).remove('&').replace(QChar(1), '&');
    QStyleOptionButton option;
    option.initFrom(button);
    const int margin = w->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, w);
    const int frame = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, w);
    return w->fontMetrics().horizontalAdvance(text) + 2 * (margin + frame);
  }
  if (qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w)) return w->sizeHint().width();
  return 0;
}

void fitCaptions(QWidget* form) {
  for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) grow(form, o, fitChildren(form, o));
}

}  // namespace zen::qtports
