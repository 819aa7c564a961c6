#pragma once
// How both windows set up their standard widgets: placed by a design
// rectangle in twips, and named for tests and screen readers.

#include <QString>
#include <QWidget>
#include <algorithm>

#include "qtports/twips.h"

class QToolBar;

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
// (what a screen reader says). Not for labels: see described().
template <class W>
W* named(W* w, const char* name, const QString& accessible) {
  w->setObjectName(name);
  w->setAccessibleName(accessible);
  return w;
}

// Gives a label or a status panel its object name and says what it is for,
// leaving its accessible name empty: a screen reader then reads out the text
// it shows now, and hears when that text changes.
template <class W>
W* described(W* w, const char* name, const QString& description) {
  w->setObjectName(name);
  w->setAccessibleDescription(description);
  return w;
}

// Names the button a toolbar shows when its buttons do not all fit. Qt
// gives it no name, and a screen reader lists it first among the toolbar's
// items even while it is hidden.
void nameOverflowButton(QToolBar* toolbar, const QString& name = "More buttons");

// The width a label's or a button's caption needs in the font in use: the
// label's or radio button's size hint, a push button's text with the style's
// margins (not the style's least button width). 0 for other widgets.
int captionWidth(const QWidget* w);

// Widens every label and button of `form` (and of its group boxes and plain
// frames) whose caption does not fit in the font in use, and makes it taller
// when its text is: the design rectangles stay the least. Controls to the
// right of a widened one (below a taller one) move by as much, so columns
// and rows stay aligned, and the form (a fixed-size window too) grows to
// hold them. Run it once the captions are set.
void fitCaptions(QWidget* form);

}  // namespace zen::qtports
