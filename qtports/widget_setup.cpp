#include "qtports/widget_setup.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <vector>

namespace zen::qtports {

namespace {

// Containers whose children are placed by design rectangles, not by the
// widget itself.
bool isPlainContainer(const QWidget* w) {
  return qobject_cast<const QGroupBox*>(w) || w->metaObject() == &QFrame::staticMetaObject ||
         w->metaObject() == &QWidget::staticMetaObject;
}

void growWidth(QWidget* w, int growth) {
  if (growth <= 0) return;
  const int width = w->width() + growth;
  if (w->minimumWidth() == w->maximumWidth()) w->setFixedWidth(width);
  w->resize(width, w->height());
}

// Fits the captions among `container`'s children; returns how much further
// right its content now reaches.
int fitChildren(QWidget* container) {
  struct Child {
    QWidget* widget;
    int left, right, growth, shift;
  };
  std::vector<Child> children;
  for (QObject* object : container->children()) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w || w->isWindow()) continue;
    Child c{w, w->x(), w->x() + w->width(), 0, 0};
    if (isPlainContainer(w)) {
      c.growth = fitChildren(w);
    } else if (captionWidth(w) > w->width()) {
      c.growth = captionWidth(w) - w->width();
    }
    children.push_back(c);
  }
  // A control moves right by the most that any control wholly left of it
  // moved and grew: whole columns move together, chains add up.
  std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.left < b.left; });
  int oldReach = 0, newReach = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    Child& c = children[i];
    for (std::size_t j = 0; j < i; ++j)
      if (children[j].right <= c.left) c.shift = std::max(c.shift, children[j].shift + children[j].growth);
    oldReach = std::max(oldReach, c.right);
    newReach = std::max(newReach, c.right + c.shift + c.growth);
  }
  for (const Child& c : children) {
    if (c.shift) c.widget->move(c.widget->x() + c.shift, c.widget->y());
    growWidth(c.widget, c.growth);
  }
  return std::max(0, newReach - oldReach);
}

}  // namespace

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

void fitCaptions(QWidget* form) { growWidth(form, fitChildren(form)); }

}  // namespace zen::qtports
