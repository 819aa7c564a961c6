#pragma once
// The explorer window's layout arithmetic, in twips (15 to the pixel), apart
// from any widget: the design rectangles of the controls that move, and the
// rule that places them again whenever the window changes size.

#include <optional>

#include "qtports/twips.h"

namespace zen::explorer {

using qtports::kTwipsPerPixel;
using qtports::toPixels;
using qtports::toTwips;
using qtports::TwipRect;

// The controls the layout moves, each relative to its own container.
struct WindowRects {
  TwipRect oSSTab{90, 180, 8415, 3855};
  TwipRect fraDocMain{160, 500, 8320, 3480};
  TwipRect oImg{90, 4080, 8415, 2600};
  TwipRect oListView{0, 4440, 8655, 2655};
  TwipRect fraMain{40, 280, 8655, 6735};
  TwipRect tReport{4580, 160, 2055, 3250};
  TwipRect oVScroll{6480, 190, 255, 2950};
  friend bool operator==(const WindowRects&, const WindowRects&) = default;
};

// The smallest window: narrower than kMinWidth snaps back to it; when the
// height less toolbar and status bar falls below kMinInnerHeight, the outer
// height is set to kSnapHeight.
inline constexpr int kMinWidth = 7200;
inline constexpr int kMinInnerHeight = 5600;
inline constexpr int kSnapHeight = 6400;

struct LayoutResult {
  WindowRects rects;
  std::optional<int> windowWidth;   // a new outer width to set, in twips
  std::optional<int> windowHeight;  // a new outer height to set, in twips
};

// Places the controls for a window `outerWidth` wide whose outer height less
// the toolbar and the status bar is `innerHeight`. Each step stands alone: a
// size that would be negative (a minimised window) leaves that value as it
// was and the following steps still run.
LayoutResult layoutWindow(int outerWidth, int innerHeight, WindowRects rects);

}  // namespace zen::explorer
