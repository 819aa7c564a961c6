#include "viewer/viewer_layout.h"

#include <gtest/gtest.h>

namespace zen::viewer {
namespace {

TEST(ViewerLayout, PlacesThePanesAndTheFolderPaneControls) {
  // A window 12000 x 9000 twips, toolbar 420, status bar 300, divider 2160.
  const ViewerRects r = layoutViewer({12000, 9000, 420, 300, 2160}, ViewerRects{});
  EXPECT_EQ(r.picImgFolder, (TwipRect{0, 420, 2160, 8280}));
  EXPECT_EQ(r.picImgMain, (TwipRect{2212, 420, 12000 - 2213, 8280}));
  EXPECT_EQ(r.imgDivider, (TwipRect{2160, 420, 52, 8280}));
  EXPECT_EQ(r.txtFileLocation, (TwipRect{0, 0, 2160, 315}));
  // The drop-down button: inside the box's right end, 2 pixels in.
  EXPECT_EQ(r.chkDropDown, (TwipRect{2160 - 255 - 30, 30, 255, 315 - 60}));
  EXPECT_EQ(r.oFile, (TwipRect{-10, 320, 2190, (9000 - 420) / 2}));
  EXPECT_EQ(r.lblInfo, (TwipRect{0, 320 + 4290, 2160, 9000 - 420 - 300 - 315 - 4290}));
  EXPECT_EQ(r.oPB.left, 5);
  EXPECT_EQ(r.oPB.top, 9000 - 300 + 30);
  EXPECT_EQ(r.oPB.width, 2160);
  EXPECT_EQ(r.panel1Width, 2160);
}

TEST(ViewerLayout, ATooSmallWindowKeepsTheSizesThatWouldBeNegative) {
  const ViewerRects before = layoutViewer({12000, 9000, 420, 300, 2160}, ViewerRects{});
  const ViewerRects r = layoutViewer({1000, 500, 420, 300, 2160}, before);
  // The render area's width (1000 - 2213) and the panes' heights would be
  // negative: they stay; the rest still moves.
  EXPECT_EQ(r.picImgMain.width, before.picImgMain.width);
  EXPECT_EQ(r.picImgFolder.height, before.picImgFolder.height);
  EXPECT_EQ(r.lblInfo.height, before.lblInfo.height);
  EXPECT_EQ(r.oFile.height, (500 - 420) / 2);
  EXPECT_EQ(r.oPB.top, 500 - 300 + 30);
}

TEST(ViewerLayout, DroppedDividerKeepsItsLimits) {
  struct Case {
    int x;
    int expected;
  };
  // On the folder pane: at least the divider's width.
  for (const Case& c : {Case{10, 52}, Case{0, 52}, Case{-300, 52}, Case{52, 52}, Case{1500, 1500}})
    EXPECT_EQ(dividerDroppedOnFolderPane(c.x), c.expected) << c.x;
  // On the render area (pixels), beside a folder pane of 2160 in a window
  // of 12000: at most 12000 - 52.
  for (const Case& c : {Case{0, 2212}, Case{100, 1500 + 2212}, Case{649, 9735 + 2212}, Case{650, 11948}, Case{5000, 11948}})
    EXPECT_EQ(dividerDroppedOnRenderArea(c.x, 2160, 12000), c.expected) << c.x;
}

}  // namespace
}  // namespace zen::viewer
