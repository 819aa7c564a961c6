#include "explorer/window_layout.h"

namespace zen::explorer {

namespace {

// A size the window system would refuse keeps the old value.
void setSize(int& field, int value) {
  if (value >= 0) field = value;
}

}  // namespace

LayoutResult layoutWindow(int outerWidth, int innerHeight, WindowRects r) {
  const int w = outerWidth, h = innerHeight;
  setSize(r.oSSTab.width, w - 340);
  setSize(r.fraDocMain.width, w - 500);
  setSize(r.oImg.width, w - 360);
  setSize(r.oImg.height, h - r.oImg.top - 680);
  r.oListView = r.oImg;  // the member list takes the picture viewport's place
  setSize(r.fraMain.width, w - 200);
  setSize(r.fraMain.height, h - r.fraMain.top - 340);
  setSize(r.tReport.width, w - r.tReport.left - 580);
  // The page scroll bar sits 30 twips inside the report pane's right edge.
  r.oVScroll.left = r.tReport.left + r.tReport.width - r.oVScroll.width - 30;

  LayoutResult result{r, {}, {}};
  if (w < kMinWidth) result.windowWidth = kMinWidth;
  // The threshold is on the height less the bars; the height set is the outer one.
  if (h < kMinInnerHeight) result.windowHeight = kSnapHeight;
  return result;
}

}  // namespace zen::explorer
