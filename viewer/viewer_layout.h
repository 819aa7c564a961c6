#pragma once
// The viewer window's layout arithmetic, in twips (15 to the pixel), apart
// from any widget: where the folder pane, the divider, the render area and
// the controls inside the folder pane go for a window size and a divider
// position, and where a dropped divider lands.

#include "qtports/twips.h"

namespace zen::viewer {

using qtports::kTwipsPerPixel;
using qtports::toPixels;
using qtports::toTwips;
using qtports::TwipRect;

// The divider's width, which is also the gap between the panes, and its
// first position.
inline constexpr int kDividerWidth = 52;
inline constexpr int kStartDivider = 2160;

// What the layout reads: the window's inner size, the toolbar's and the
// status bar's heights, and the divider position D.
struct LayoutInput {
  int width = 0, height = 0;
  int toolbarHeight = 0, statusHeight = 0;
  int divider = kStartDivider;
};

// Controls in the window's coordinates (folder pane, divider, render area,
// progress bar) and in the folder pane's (location box, drop-down button,
// file list, information pane); panel1Width is the first status panel's.
struct ViewerRects {
  TwipRect picImgFolder{0, 0, kStartDivider, 4000};
  TwipRect imgDivider{kStartDivider, 0, kDividerWidth, 4000};
  TwipRect picImgMain{kStartDivider + kDividerWidth, 0, 4000, 4000};
  TwipRect txtFileLocation{0, 0, kStartDivider, 315};
  TwipRect chkDropDown{0, 30, 255, 255};
  TwipRect oFile{-10, 320, kStartDivider + 30, 2000};
  TwipRect lblInfo{0, 2320, kStartDivider, 1000};
  TwipRect oPB{5, 0, kStartDivider, 240};
  int panel1Width = kStartDivider;
  friend bool operator==(const ViewerRects&, const ViewerRects&) = default;
};

// Lays the window out. Each step stands alone: a size that would be
// negative (a window too small for the layout) leaves that value as it was
// and the following steps still run, so the window shows what fits.
ViewerRects layoutViewer(const LayoutInput& in, ViewerRects rects);

// Where the divider lands when dropped on the folder pane, the file list or
// the location box at `x` twips in that control's coordinates.
int dividerDroppedOnFolderPane(int x);
// ... and when dropped on the render area at `x` pixels, with the folder
// pane `folderWidth` twips wide in a window `windowWidth` twips wide.
int dividerDroppedOnRenderArea(int x, int folderWidth, int windowWidth);

}  // namespace zen::viewer
