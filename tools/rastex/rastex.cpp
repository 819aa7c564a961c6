#include "tools/rastex/rastex.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "images/planar_bitmap.h"
#include "images/tga_writer.h"

namespace zen::rastex {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

const char kUsage[] = "RASTEX 1.00\n[USAGE] : rastex.exe filename\n\n";

Outcome fail(std::string message) { return {kFailure, std::move(message) + "\n"}; }

// Writes one TGA file; on failure nothing half-written stays behind.
bool writePicture(std::ofstream& file, const std::string& path, const images::PlanarBitmap& bitmap,
                  const std::vector<std::uint8_t>& plane, std::span<const core::Rgb, 256> colours) {
  const bool written = images::writeTga(file, bitmap.header.width, bitmap.header.height, plane, colours);
  file.close();
  if (written && file) return true;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return false;
}

}  // namespace

Outcome run(const std::vector<std::string>& args) {
  if (args.size() != 1) return {kFailure, kUsage};
  const std::string& input = args[0];

  const auto bytes = images::loadPlanarBitmapFile(input);
  if (!bytes) return fail("File not found!");
  const images::BitmapReadResult read = images::readPlanarBitmap(*bytes, images::kConverterReading);
  if (read.status != images::ReadStatus::Ok) return fail("Invalid format!");
  const images::PlanarBitmap& bitmap = read.bitmap;

  // Both outputs are created before anything is written, as the names are
  // fixed; when the second cannot be, the first (still empty) goes again.
  const std::string colourPath = input + ".tga";
  const std::string secondPath = input + "v.tga";
  const bool hasSecondPlane = bitmap.header.bytesPerPixel > 1;
  std::ofstream colourFile(colourPath, std::ios::binary | std::ios::trunc);
  if (!colourFile) return fail("Cannot create " + colourPath + "!");
  std::ofstream secondFile;
  if (hasSecondPlane) {
    secondFile.open(secondPath, std::ios::binary | std::ios::trunc);
    if (!secondFile) {
      colourFile.close();
      std::error_code ignored;
      std::filesystem::remove(colourPath, ignored);
      return fail("Cannot create " + secondPath + "!");
    }
  }

  if (!writePicture(colourFile, colourPath, bitmap, bitmap.colourPlane, bitmap.colours)) {
    if (hasSecondPlane) {
      secondFile.close();
      std::error_code ignored;
      std::filesystem::remove(secondPath, ignored);
    }
    return fail("Cannot write " + colourPath + "!");
  }
  if (hasSecondPlane && !writePicture(secondFile, secondPath, bitmap, bitmap.secondPlane, images::greyRamp()))
    return fail("Cannot write " + secondPath + "!");
  return {kSuccess, ""};
}

}  // namespace zen::rastex
