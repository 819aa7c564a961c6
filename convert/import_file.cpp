/*
 * Turns one standard file into one game file. The kind comes from the file's last extension: .png
 * is a picture, .gpl a palette, .wav a sound, and anything else a model. The game name is what is
 * left of the file name. Files that belong to another are recognised first and passed over with a
 * reason. importFile reads the file up to kMaxImportFileSize, gathers the companion files beside
 * it, and hands everything to the picture, palette, sound or model converter, turning any
 * exception into a failed conversion. importedName gives the name importFile would give, without
 * converting.
 */
#include "convert/import_file.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "core/whole_file.h"
#include "images/bitmap_rest.h"
#include "images/picture_conversion.h"
#include "models/exchange/model_conversion.h"
#include "sound/sound_conversion.h"

namespace zen::convert {

namespace fs = std::filesystem;

namespace {

// Compares the tail without regard to case, so "VALLEY.PNG" ends with ".png"; the size check keeps
// the comparison from starting before the name.
bool endsWith(const std::string& name, const std::string& tail) {
  if (name.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), name.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// The name without its last extension, and whether what is left still has one.
std::string stemOf(const std::string& name) {
  // A dot at position 0 is not an extension, so ".png" stays whole, while "valley.btm.png" gives
  // "valley.btm".
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
// A trailing dot does not count, so "sky." has no extension.
bool hasExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

// "valley.btm.png" gives the stem "valley.btm", which has an extension and is kept; "sky.png"
// gives "sky", which gets the default and becomes "sky.btm".
std::string outputName(const std::string& name, const std::string& defaultExtension) {
  const std::string stem = stemOf(name);
  return hasExtension(stem) ? stem : stem + defaultExtension;
}

// A companion file beside `file`, when there is one.
std::optional<std::vector<std::uint8_t>> companion(const fs::path& file, const std::string& suffix, std::string& error) {
  // The companion's name is the file's stem plus the suffix. With "valley.btm.png" and
  // ".first-second.gpl" that is "valley.btm.first-second.gpl".
  const fs::path path = file.parent_path() / (stemOf(file.filename().string()) + suffix);
  std::error_code ec;
  // A missing companion, or one whose existence cannot be checked, gives nothing with `error` left
  // empty; only a failed read sets `error`, so callers tell the two cases apart by it.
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
  // Plane 1 is the picture itself, so the further planes are numbered 2 up to kPlanePictures.
  for (std::uint32_t plane = 2; plane <= images::kPlanePictures; ++plane)
    if (endsWith(name, images::planeSuffix(plane))) return true;
  return false;
}

// Why a file is read only with another, or empty.
std::string readWithAnother(const std::string& name) {
  // An empty result means the file is imported on its own.
  if (isPlanePicture(name)) return "passed over: a plane is imported with its picture";
  if (endsWith(name, ".swatch.png")) return "passed over: a palette's swatch only shows it; import its .gpl";
  if (endsWith(name, ".first-second.gpl")) return "passed over: imported with the palette's .gpl";
  if (endsWith(name, ".mtl")) return "passed over: the materials of an OBJ model are read with it";
  return {};
}

enum class Kind { Picture, Palette, Sound, Model };

// Any extension not listed, or none, falls to Model, leaving the model reader to accept or refuse
// it.
Kind kindOf(const std::string& name) {
  if (endsWith(name, ".png")) return Kind::Picture;
  if (endsWith(name, ".gpl")) return Kind::Palette;
  if (endsWith(name, ".wav")) return Kind::Sound;
  return Kind::Model;
}

std::string gameNameOf(const std::string& name, Kind kind, bool amh) {
  switch (kind) {
    case Kind::Picture: return outputName(name, ".btm");
    case Kind::Palette: return outputName(name, ".plt");
    case Kind::Sound: return outputName(name, ".sfx");
    // A model becomes .amh when --amh is given or the stem ends in ".amh". Because outputName
    // keeps an inner extension, "knot.msh.glb" stays "knot.msh" even under --amh, while "knot.glb"
    // then gives "knot.amh".
    case Kind::Model: return outputName(name, amh || endsWith(stemOf(name), ".amh") ? ".amh" : ".msh");
  }
  return name;
}

core::Conversion convert(const fs::path& path, Kind kind, const ImportOptions& options,
                         std::optional<std::span<const std::uint8_t>> replaced) {
  // The model reader is given the path, not bytes, so kMaxImportFileSize is not applied here.
  if (kind == Kind::Model) {
    const bool amh = options.amh || endsWith(stemOf(path.filename().string()), ".amh");
    return models::modelToMesh(path, amh ? mesh::MeshKind::Amh : mesh::MeshKind::Msh);
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!core::readFileLimited(path, kMaxImportFileSize, bytes, error)) return core::Conversion::failed(error);
  switch (kind) {
    case Kind::Picture: {
      images::PlanePngs planes;
      // The loop keeps one optional per plane, absent ones empty, so the position in `planes`
      // tells the plane number; it stops at the first companion that exists but cannot be read.
      for (std::uint32_t plane = 2; plane <= images::kPlanePictures && error.empty(); ++plane)
        planes.push_back(companion(path, images::planeSuffix(plane), error));
      if (!error.empty()) return core::Conversion::failed(error);
      images::PictureImportOptions pictureOptions{options.palette, options.dither, {}};
      // With a replaced member, the picture converter can take from it what the PNG lacks.
      if (replaced) pictureOptions.replaced = *replaced;
      return images::pngToBitmap(bytes, planes, pictureOptions);
    }
    case Kind::Palette: {
      const auto other = companion(path, ".first-second.gpl", error);
      if (!error.empty()) return core::Conversion::failed(error);
      return images::gimpToPalette(bytes, other ? std::optional<std::span<const std::uint8_t>>(*other) : std::nullopt);
    }
    default:
      return sound::wavToSoundEffect(bytes);
  }
}

}  // namespace

// The name is derived from the file name alone; the file is not opened, and empty comes back for a
// file read with another.
std::string importedName(const fs::path& file, const ImportOptions& options) {
  const std::string name = file.filename().string();
  if (!readWithAnother(name).empty()) return {};
  return gameNameOf(name, kindOf(name), options.amh);
}

ImportedFile importFile(const fs::path& file, const ImportOptions& options,
                        std::optional<std::span<const std::uint8_t>> replaced) {
  ImportedFile result;
  const std::string name = file.filename().string();
  if (std::string why = readWithAnother(name); !why.empty()) {
    result.outcome = ImportedFile::Outcome::PassedOver;
    result.why = std::move(why);
    return result;
  }
  const Kind kind = kindOf(name);
  // The game name is set before converting, so a failure is still reported with it.
  result.gameName = gameNameOf(name, kind, options.amh);
  try {
    result.conversion = convert(file, kind, options, replaced);
  } catch (const std::bad_alloc&) {
    result.conversion = core::Conversion::failed("not enough memory");
  } catch (const std::exception& e) {
    result.conversion = core::Conversion::failed(e.what());
  }
  result.outcome = result.conversion.ok ? ImportedFile::Outcome::Converted : ImportedFile::Outcome::Failed;
  if (!result.conversion.ok) result.why = result.conversion.error;
  return result;
}

}  // namespace zen::convert
