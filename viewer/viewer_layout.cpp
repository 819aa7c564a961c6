#include "viewer/viewer_layout.h"

#include <algorithm>

namespace zen::viewer {
namespace {

// A size the window system would refuse keeps the old value.
void setSize(int& field, int value) {
  if (value >= 0) field = value;
}

}  // namespace

ViewerRects layoutViewer(const LayoutInput& in, ViewerRects r) {
  const int w = in.width, h = in.height, t = in.toolbarHeight, s = in.statusHeight, d = in.divider;
  // The panes, the divider between them.
  r.picImgFolder.left = 0;
  r.picImgFolder.top = t;
  setSize(r.picImgFolder.width, d);
  setSize(r.picImgFolder.height, h - t - s);
  r.picImgMain.left = d + kDividerWidth;
  r.picImgMain.top = t;
  setSize(r.picImgMain.width, w - (d + kDividerWidth + 1));
  setSize(r.picImgMain.height, h - t - s);
  r.imgDivider = {d, t, kDividerWidth, r.picImgFolder.height};
  // The folder pane has no border: its inner width is its width.
  const int inner = r.picImgFolder.width;

  // The location box across the pane's top, its drop-down button inside its
  // right end, 2 pixels in from the edges.
  r.txtFileLocation.left = 0;
  setSize(r.txtFileLocation.width, inner);
  const TwipRect& box = r.txtFileLocation;
  r.chkDropDown.left = box.left + box.width - r.chkDropDown.width - toTwips(2);
  r.chkDropDown.top = box.top + toTwips(2);
  setSize(r.chkDropDown.height, box.height - toTwips(4));

  // The file list, a little wider than the pane so that its frame hides,
  // over the upper half; the information pane below it.
  r.oFile.left = -10;
  r.oFile.top = 320;
  setSize(r.oFile.width, d + 30);
  setSize(r.oFile.height, (h - t) / 2);
  r.panel1Width = inner;
  r.lblInfo.left = 0;
  r.lblInfo.top = r.oFile.top + r.oFile.height;
  setSize(r.lblInfo.width, inner);
  setSize(r.lblInfo.height, h - t - s - box.height - r.oFile.height);

  // The progress bar over the left end of the status bar.
  r.oPB.left = 5;
  r.oPB.top = h - s + 30;
  setSize(r.oPB.width, inner);
  return r;
}

int dividerDroppedOnFolderPane(int x) { return std::max(x, kDividerWidth); }

int dividerDroppedOnRenderArea(int x, int folderWidth, int windowWidth) {
  return std::min(toTwips(x) + folderWidth + kDividerWidth, windowWidth - kDividerWidth);
}

}  // namespace zen::viewer
