#include "tools/rastex/rastex.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "images/byte_source.h"
#include "images/planar_bitmap.h"
#include "images/tga_writer.h"

namespace zen::rastex {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

const char kUsage[] = "RASTEX 1.00\n[USAGE] : rastex.exe filename\n\n";

// Pixels converted per piece: the pixel block streams through small buffers.
constexpr std::size_t kPiecePixels = std::size_t{1} << 16;

Outcome fail(std::string message) { return {kFailure, std::move(message) + "\n"}; }

void removeQuietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

Outcome run(const std::vector<std::string>& args) {
  if (args.size() != 1) return {kFailure, kUsage};
  const std::string& input = args[0];

  images::FileSource file(input);
  if (!file.isOpen()) return fail("File not found!");
  const images::BitmapLayout layout = images::readBitmapLayout(file, images::kConverterReading);
  if (layout.status != images::ReadStatus::Ok) return fail("Invalid format!");
  const images::BitmapHeader& header = layout.header;

  // Both outputs are created before anything is written; when the second
  // cannot be, the first (still empty) goes again.
  const std::string colourPath = input + ".tga";
  const std::string secondPath = input + "v.tga";
  const bool hasSecondPlane = header.bytesPerPixel > 1;
  std::ofstream colourFile(colourPath, std::ios::binary | std::ios::trunc);
  if (!colourFile) return fail("Cannot create " + colourPath + "!");
  std::ofstream secondFile;
  if (hasSecondPlane) {
    secondFile.open(secondPath, std::ios::binary | std::ios::trunc);
    if (!secondFile) {
      colourFile.close();
      removeQuietly(colourPath);
      return fail("Cannot create " + secondPath + "!");
    }
  }

  images::TgaWriter colourPicture(colourFile, header.width, header.height, layout.colours);
  std::optional<images::TgaWriter> secondPicture;
  if (hasSecondPlane) secondPicture.emplace(secondFile, header.width, header.height, images::greyRamp());
  images::readPlanes(file, layout, kPiecePixels, [&](auto colour, auto second) {
    const bool written = colourPicture.write(colour);
    return (!secondPicture || secondPicture->write(second)) && written;
  });

  // A picture that could not be written whole does not stay behind.
  colourFile.close();
  if (hasSecondPlane) secondFile.close();
  const char* failed = !colourFile ? colourPath.c_str() : (hasSecondPlane && !secondFile) ? secondPath.c_str() : nullptr;
  if (failed) {
    const std::string message = std::string("Cannot write ") + failed + "!";
    removeQuietly(colourPath);
    if (hasSecondPlane) removeQuietly(secondPath);
    return fail(message);
  }
  return {kSuccess, ""};
}

}  // namespace zen::rastex
