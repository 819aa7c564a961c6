#include "explorer/window_layout.h"

#include <gtest/gtest.h>

#include "explorer/preview_scroll.h"

namespace zen::explorer {
namespace {

TEST(WindowLayout, PlacesTheControlsForTheWindowSize) {
  const LayoutResult r = layoutWindow(9300, 7000, WindowRects{});
  EXPECT_EQ(r.rects.oSSTab, (TwipRect{90, 180, 8960, 3855}));
  EXPECT_EQ(r.rects.fraDocMain, (TwipRect{160, 500, 8800, 3480}));
  EXPECT_EQ(r.rects.oImg, (TwipRect{90, 4080, 8940, 7000 - 4080 - 680}));
  EXPECT_EQ(r.rects.oListView, r.rects.oImg);
  EXPECT_EQ(r.rects.fraMain, (TwipRect{40, 280, 9100, 7000 - 280 - 340}));
  EXPECT_EQ(r.rects.tReport, (TwipRect{4580, 160, 9300 - 4580 - 580, 3250}));
  // The page bar's right edge sits 30 twips inside the report pane's.
  EXPECT_EQ(r.rects.oVScroll.left + r.rects.oVScroll.width, r.rects.tReport.left + r.rects.tReport.width - 30);
  EXPECT_EQ(r.rects.oVScroll.top, 190);
  EXPECT_FALSE(r.windowWidth);
  EXPECT_FALSE(r.windowHeight);
}

TEST(WindowLayout, SnapsTooSmallWindowsBack) {
  struct Case {
    int w, h;
    std::optional<int> width, height;
  };
  for (const Case& c : {Case{7199, 5600, 7200, {}}, Case{7200, 5599, {}, 6400}, Case{7200, 5600, {}, {}},
                        Case{3000, 1000, 7200, 6400}}) {
    const LayoutResult r = layoutWindow(c.w, c.h, WindowRects{});
    EXPECT_EQ(r.windowWidth, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(r.windowHeight, c.height) << c.w << "x" << c.h;
  }
}

TEST(WindowLayout, AMinimisedWindowSkipsNegativeSizesAndGoesOn) {
  const WindowRects before;
  const LayoutResult r = layoutWindow(100, 200, before);
  EXPECT_EQ(r.rects.oSSTab.width, before.oSSTab.width);
  EXPECT_EQ(r.rects.oImg.width, before.oImg.width);
  EXPECT_EQ(r.rects.oImg.height, before.oImg.height);
  EXPECT_EQ(r.rects.oListView, r.rects.oImg);  // later steps still ran
  EXPECT_EQ(r.rects.tReport.width, before.tReport.width);
  EXPECT_EQ(r.rects.oVScroll.left, before.tReport.left + before.tReport.width - before.oVScroll.width - 30);
}

TEST(PreviewScroll, BarsFollowTheOverflow) {
  // Ten pixels too tall: maximum 10, one page of 10 moves the whole overflow.
  PreviewBar bar = previewBar(110, 100, {});
  EXPECT_TRUE(bar.visible);
  EXPECT_EQ(bar.maximum, 10);
  EXPECT_EQ(bar.pageStep, 10);
  // 250 over a 100 viewport: step 3, page 83.
  bar = previewBar(350, 100, bar);
  EXPECT_EQ(bar.maximum, 250);
  EXPECT_EQ(bar.pageStep, 83);
  // A picture that fits hides the bar.
  EXPECT_FALSE(previewBar(100, 100, bar).visible);
  // A viewport with no inner extent keeps the page step, sets the maximum.
  bar = previewBar(40, 0, bar);
  EXPECT_TRUE(bar.visible);
  EXPECT_EQ(bar.maximum, 40);
  EXPECT_EQ(bar.pageStep, 83);
}

}  // namespace
}  // namespace zen::explorer
