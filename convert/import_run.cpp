#include "convert/import_run.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "convert/conversion_output.h"
#include "core/whole_file.h"
#include "images/bitmap_rest.h"
#include "images/picture_conversion.h"
#include "models/exchange/model_conversion.h"
#include "sound/sound_conversion.h"

namespace zen::convert {

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& name, const std::string& tail) {
  if (name.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), name.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// The name without its last extension, and whether what is left still has one.
std::string stemOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
bool hasExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

std::string outputName(const std::string& name, const std::string& defaultExtension) {
  const std::string stem = stemOf(name);
  return hasExtension(stem) ? stem : stem + defaultExtension;
}

// A companion file beside `file`, when there is one.
std::optional<std::vector<std::uint8_t>> companion(const fs::path& file, const std::string& suffix, std::string& error) {
  const fs::path path = file.parent_path() / (stemOf(file.filename().string()) + suffix);
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (!core::readFileLimited(path, kMaxImportFileSize, bytes, error)) {
    error = path.filename().string() + ": " + error;
    return std::nullopt;
  }
  return bytes;
}

// "NAME.plane2.png" to "NAME.plane8.png": a further plane of the picture NAME.png.
bool isPlanePicture(const std::string& name) {
  for (std::uint32_t plane = 2; plane <= images::kPlanePictures; ++plane)
    if (endsWith(name, images::planeSuffix(plane))) return true;
  return false;
}

}  // namespace

RunSummary runImport(const std::vector<std::string>& files, const ImportOptions& options) {
  RunSummary summary;
  std::error_code ec;
  fs::create_directories(options.outputDir, ec);
  if (!fs::is_directory(options.outputDir, ec)) {
    summary.failures.push_back({options.outputDir.string(), "the output folder cannot be made"});
    return summary;
  }
  OutputClaims claims;
  for (const std::string& given : files) {
    const fs::path path(given);
    const std::string name = path.filename().string();
    const auto passOver = [&](const std::string& why) { summary.notes.push_back({given, why}); };
    const auto fail = [&](const std::string& why) { summary.failures.push_back({given, why}); };

    if (isPlanePicture(name)) {
      passOver("passed over: a plane is imported with its picture");
      continue;
    }
    if (endsWith(name, ".swatch.png")) {
      passOver("passed over: a palette's swatch only shows it; import its .gpl");
      continue;
    }
    if (endsWith(name, ".first-second.gpl")) {
      passOver("passed over: imported with the palette's .gpl");
      continue;
    }
    if (endsWith(name, ".mtl")) {
      passOver("passed over: the materials of an OBJ model are read with it");
      continue;
    }

    core::Conversion conversion;
    std::string outName;
    std::string error;
    try {
      if (endsWith(name, ".png") || endsWith(name, ".gpl") || endsWith(name, ".wav")) {
        std::vector<std::uint8_t> bytes;
        if (!core::readFileLimited(path, kMaxImportFileSize, bytes, error)) {
          fail(error);
          continue;
        }
        if (endsWith(name, ".png")) {
          outName = outputName(name, ".btm");
          images::PlanePngs planes;
          for (std::uint32_t plane = 2; plane <= images::kPlanePictures && error.empty(); ++plane)
            planes.push_back(companion(path, images::planeSuffix(plane), error));
          if (!error.empty()) {
            fail(error);
            continue;
          }
          conversion = images::pngToBitmap(bytes, planes, {options.palette, options.dither});
        } else if (endsWith(name, ".gpl")) {
          outName = outputName(name, ".plt");
          const auto other = companion(path, ".first-second.gpl", error);
          if (!error.empty()) {
            fail(error);
            continue;
          }
          conversion = images::gimpToPalette(bytes, other ? std::optional<std::span<const std::uint8_t>>(*other) : std::nullopt);
        } else {
          outName = outputName(name, ".sfx");
          conversion = sound::wavToSoundEffect(bytes);
        }
      } else {
        const std::string stem = stemOf(name);
        const bool amh = options.amh || endsWith(stem, ".amh");
        outName = outputName(name, amh ? ".amh" : ".msh");
        conversion = models::modelToMesh(path, amh ? mesh::MeshKind::Amh : mesh::MeshKind::Msh);
      }
    } catch (const std::bad_alloc&) {
      conversion = core::Conversion::failed("not enough memory");
    } catch (const std::exception& e) {
      conversion = core::Conversion::failed(e.what());
    }
    if (!conversion.ok) {
      fail(conversion.error);
      continue;
    }
    if (!claims.claim(piecePaths(options.outputDir / outName, conversion), given, error) ||
        !writePieces(options.outputDir / outName, conversion, error)) {
      fail(error);
      continue;
    }
    ++summary.converted;
    if (!conversion.note.empty()) summary.notes.push_back({given, conversion.note});
  }
  return summary;
}

}  // namespace zen::convert
