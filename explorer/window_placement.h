#pragma once
// Where the explorer window opens: the size, position and maximised state it
// had when it was last closed, kept in the program's settings, and restored
// only on a screen that still holds that place; otherwise (and on the first
// start) a size that shows a whole dump line in the report pane.

#include <QList>
#include <QRect>
#include <QSettings>
#include <optional>

namespace zen::explorer {

struct WindowPlacement {
  QRect geometry;  // the normal (not maximised) place of the window's inside, in pixels
  bool maximized = false;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The group "Window" of the settings: "Geometry" and "Maximized". None when
// nothing usable was stored.
std::optional<WindowPlacement> readPlacement(QSettings& settings);
void writePlacement(QSettings& settings, const WindowPlacement& placement);

// The placement to restore, given the screens' areas now: the stored one when
// a screen still holds its whole rectangle; none otherwise (a screen was
// unplugged, the resolution dropped).
std::optional<WindowPlacement> placementOnScreens(std::optional<WindowPlacement> stored, const QList<QRect>& screens);

// The size of a first start: `wanted`, but no larger than `available`, and
// never below the design size.
QSize firstStartSize(QSize design, QSize wanted, QSize available);

}  // namespace zen::explorer
