#pragma once
// A shaded landscape for the demo: a height field lit from the north-west and
// coloured by altitude (water, sand, grass, forest, rock, snow) through a
// palette of eight bands of 32 shades. The height itself is the second plane.

#include "images/planar_bitmap_writer.h"

namespace zen::mkdemo {

images::PaletteTable terrainPalette();

// A width × height picture with the terrain palette and the height field as
// its second plane.
images::PlanarBitmapImage landscape(std::uint32_t width, std::uint32_t height);

}  // namespace zen::mkdemo
