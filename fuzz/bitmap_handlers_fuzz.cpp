// Any bytes as the file of the explorer's planar bitmap and palette handlers:
// initialise, describe, show twice and save without a dialog; the bitmap
// handler also as Open as runs it, its magic and class not checked.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/output_file.h"
#include "core/resource_header.h"
#include "images/palette_file.h"
#include "images/planar_bitmap_file.h"

namespace {

// The handlers read a path: each input is written to one file in a private
// folder, removed when the run ends.
std::filesystem::path folder;

const std::filesystem::path& inputPath() {
  static const std::filesystem::path path = [] {
    // In memory where the system offers it: each input is a file written anew.
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string name = (base / "zen-fuzz-XXXXXX").string();
    if (!mkdtemp(name.data())) std::abort();
    folder = name;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return folder / "input";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!zen::core::writeWholeFile(inputPath(), std::span<const std::uint8_t>(data, size))) std::abort();
  // A fixed picture: the header's size is the file's to choose, the preview's is not.
  zen::core::MemoryPicture picture(64, 64);

  // A small allocation limit: a 56-byte file may claim 2^26 pixels.
  zen::images::ReadOptions reading = zen::images::kExplorerReading;
  reading.maxPicturePixels = 1 << 16;
  for (bool openAs : {false, true}) {
    zen::images::CBtm btm{zen::core::HandlerServices{}, reading};
    if (openAs) btm.TrustCallerClass(zen::core::class_id::kPlanarBitmap);
    if (btm.Initialize(inputPath(), &picture, nullptr)) {
      (void)btm.Information();
      (void)btm.Show(&picture);
      (void)btm.Show(&picture);
      (void)btm.SaveAs();
    } else {
      (void)btm.Refusal();
    }
  }
  zen::images::CPLTFile plt;
  if (plt.Initialize(inputPath(), &picture, nullptr)) {
    (void)plt.Show(&picture);
    (void)plt.Show(nullptr);
  }
  return 0;
}
