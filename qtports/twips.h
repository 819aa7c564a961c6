#pragma once
// Twips, the unit both windows' layouts are written in: 1/1440 inch, 15 to
// the pixel at the desktop's 96 dots per inch.

namespace zen::qtports {

inline constexpr int kTwipsPerPixel = 15;

// Twips to pixels, to the nearest pixel, and back.
constexpr int toPixels(int twips) { return (twips >= 0 ? twips + kTwipsPerPixel / 2 : twips - kTwipsPerPixel / 2) / kTwipsPerPixel; }
constexpr int toTwips(int pixels) { return pixels * kTwipsPerPixel; }

struct TwipRect {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

}  // namespace zen::qtports
