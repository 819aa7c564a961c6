/*
 * Keeps the window's last placement in the settings group "Window", with the maximised flag stored
 * as the text "True" or "False", and restores it only when one screen holds its whole rectangle.
 */
#include "explorer/window_placement.h"

#include <algorithm>

namespace zen::explorer {

std::optional<WindowPlacement> readPlacement(QSettings& settings) {
  settings.beginGroup("Window");
  const QRect geometry = settings.value("Geometry").toRect();
  const bool maximized = settings.value("Maximized").toString() == "True";
  settings.endGroup();
  // An absent "Geometry" key reads as an invalid rectangle, so nothing is restored.
  if (!geometry.isValid()) return std::nullopt;
  return WindowPlacement{geometry, maximized};
}

void writePlacement(QSettings& settings, const WindowPlacement& placement) {
  settings.beginGroup("Window");
  settings.setValue("Geometry", placement.geometry);
  settings.setValue("Maximized", placement.maximized ? "True" : "False");
  settings.endGroup();
}

std::optional<WindowPlacement> placementOnScreens(std::optional<WindowPlacement> stored, const QList<QRect>& screens) {
  if (!stored) return std::nullopt;
  for (const QRect& screen : screens)
    if (screen.contains(stored->geometry)) return stored;
  return std::nullopt;
}

QSize firstStartSize(QSize design, QSize wanted, QSize available) {
  // The available size caps first and the design size wins last: wanted 1000x700, available
  // 800x900 and design 600x400 give 800x700.
  return wanted.boundedTo(available).expandedTo(design);
}

}  // namespace zen::explorer
