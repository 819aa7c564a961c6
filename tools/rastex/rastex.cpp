#include "tools/rastex/rastex.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/byte_source.h"
#include "core/output_file.h"
#include "images/planar_bitmap.h"
#include "images/tga_writer.h"

namespace zen::rastex {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

const char kUsage[] = "RASTEX 1.00\n[USAGE] : rastex.exe filename\n\n";

// Pixels converted per piece: the pixel block streams through small buffers,
// each piece going to the output in one write.
constexpr std::size_t kPiecePixels = images::kTgaPiecePixels;

Outcome fail(std::string message) { return {kFailure, std::move(message) + "\n"}; }

Outcome failWith(const char* what, const core::OutputFile& out) {
  return fail(std::string(what) + " " + out.destination().string() + ": " + out.errorText());
}

}  // namespace

Outcome run(const std::vector<std::string>& args) {
  if (args.size() != 1) return {kFailure, kUsage};
  const std::string& input = args[0];

  core::FileSource file(input);
  if (!file.isOpen()) {
    // "File not found!" for what is not there (or is a folder); anything
    // else the system refused is named with its reason.
    const int error = errno;
    std::error_code ignored;
    if (error == ENOENT || std::filesystem::is_directory(input, ignored)) return fail("File not found!");
    return fail("Cannot open " + input + ": " + core::systemErrorText(error));
  }
  const images::BitmapLayout layout = images::readBitmapLayout(file, images::kConverterReading);
  if (layout.status != images::ReadStatus::Ok) return fail("Invalid format!");
  const images::BitmapHeader& header = layout.header;

  // Both pictures go to temporary files that take their names only when
  // both are complete: a failure leaves any older pictures as they were.
  const bool hasSecondPlane = header.bytesPerPixel > 1;
  core::OutputFile colourFile(input + ".tga");
  if (!colourFile.isOpen()) return failWith("Cannot create", colourFile);
  core::OutputFile secondFile;
  if (hasSecondPlane && !secondFile.open(input + "v.tga")) return failWith("Cannot create", secondFile);

  auto sink = [](core::OutputFile& out) { return [&out](std::span<const std::uint8_t> bytes) { return out.write(bytes); }; };
  images::TgaWriter colourPicture(sink(colourFile), header.width, header.height, layout.colours);
  std::optional<images::TgaWriter> secondPicture;
  if (hasSecondPlane) secondPicture.emplace(sink(secondFile), header.width, header.height, images::greyRamp());
  images::readPlanes(file, layout, kPiecePixels, [&](auto colour, auto second) {
    const bool written = colourPicture.write(colour);
    return (!secondPicture || secondPicture->write(second)) && written;
  });

  if (colourFile.error() != 0) return failWith("Cannot write", colourFile);
  if (hasSecondPlane && secondFile.error() != 0) return failWith("Cannot write", secondFile);
  if (!colourFile.commit()) return failWith("Cannot write", colourFile);
  if (hasSecondPlane && !secondFile.commit()) return failWith("Cannot write", secondFile);
  return {kSuccess, ""};
}

}  // namespace zen::rastex
