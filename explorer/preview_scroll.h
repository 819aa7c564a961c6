#pragma once
// The preview's scroll bar arithmetic for one direction, in screen pixels:
// a picture that overflows its viewport gets a bar whose maximum is the
// overflow, so that each position moves the picture by one pixel.

namespace zen::explorer {

struct PreviewBar {
  bool visible = false;
  int maximum = 0;
  int pageStep = 1;
};

// `picture` and `inner` are the picture's and the viewport's inner extent in
// pixels; `previous` is the bar as it stands (its page step is kept when the
// viewport has no inner extent).
constexpr PreviewBar previewBar(int picture, int inner, PreviewBar previous) {
  const int overflow = picture - inner;
  if (overflow <= 0) return {false, previous.maximum, previous.pageStep};
  PreviewBar bar = previous;
  bar.visible = true;
  bar.maximum = overflow;
  if (inner > 0) {
    const int step = overflow / inner + 1;
    bar.pageStep = overflow / step;
  }
  return bar;
}

}  // namespace zen::explorer
