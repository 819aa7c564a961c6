#pragma once
// How both windows set up their standard widgets: placed by a design
// rectangle in twips, and named for tests and screen readers.

#include <QString>
#include <QWidget>
#include <algorithm>

#include "qtports/twips.h"

namespace zen::qtports {

// Places `w` by its design rectangle; a negative size (a window too small
// for the design) becomes 0.
template <class W>
W* place(W* w, const TwipRect& r) {
  w->setGeometry(toPixels(r.left), toPixels(r.top), std::max(0, toPixels(r.width)), std::max(0, toPixels(r.height)));
  return w;
}
template <class W>
W* place(W* w, int left, int top, int width, int height) {
  return place(w, TwipRect{left, top, width, height});
}

// Gives `w` its object name (what tests find it by) and its accessible name
// (what a screen reader says).
template <class W>
W* named(W* w, const char* name, const QString& accessible) {
  w->setObjectName(name);
  w->setAccessibleName(accessible);
  return w;
}

}  // namespace zen::qtports
