/*
 * Builds every file of the demo installation in memory: images, a palette, meshes, a tune, text
 * and resources. Some of them are packed into three PAK archives, each packed a different way, and
 * some appear as loose copies and as TGA, BMP, JPEG and WAV conversions. demoFiles produces the
 * path and bytes of each file, with the helpers above it turning images, samples and members into
 * bytes. writeDemoFolder writes that list under a folder, creating parent folders as needed.
 */
#include "tools/mkdemo/demo_folder.h"

#include <sstream>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "core/little_endian.h"
#include "core/output_file.h"
#include "core/resource_header.h"
#include "images/tga_writer.h"
#include "mesh/mesh_writer.h"
#include "sound/sound_effect_writer.h"
#include "sound/wav_writer.h"
#include "tools/mkdemo/landscape.h"
#include "tools/mkdemo/standard_pictures.h"
#include "tools/mkdemo/torus_knot.h"
#include "tools/mkdemo/tune.h"

namespace zen::mkdemo {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A member imploded with `dictionary`, or stored when that is not smaller.
archive::PakMember packed(std::string name, const Bytes& bytes, unsigned dictionary) {
  Bytes stream = archive::implode(bytes, dictionary);
  // When imploding does not shrink the data, the member is stored; equal size also counts as not
  // smaller. An imploded member records its original size beside the stream.
  if (stream.size() >= bytes.size()) return archive::storedMember(std::move(name), bytes);
  return {std::move(name), std::move(stream), static_cast<std::uint32_t>(bytes.size())};
}

// A resource of `classId` whose body nothing reads.
Bytes resource(std::uint32_t classId, const std::string& body) {
  // Little-endian magic, then the class ID, then the body bytes: 8 bytes of header before the
  // body.
  Bytes b;
  core::putU32le(b, core::kResourceMagic);
  core::putU32le(b, classId);
  core::putBytes(b, body);
  return b;
}

// Looks up each pixel's palette index in the colour table, giving one RGB value per pixel in the
// order of the colour plane.
std::vector<core::Rgb> colours(const images::PlanarBitmapImage& image) {
  const auto table = images::thirdColours(*image.palette);
  std::vector<core::Rgb> rgb;
  rgb.reserve(image.colourPlane.size());
  for (std::uint8_t i : image.colourPlane) rgb.push_back(table[i]);
  return rgb;
}

Bytes tga(const images::PlanarBitmapImage& image) {
  std::ostringstream out;
  // Writes the TGA to a string stream first, then copies the result into bytes.
  images::writeTga(out, image.width, image.height, image.colourPlane, images::thirdColours(*image.palette));
  const std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

Bytes wav(const std::vector<std::int16_t>& samples) {
  // The header is given the size of the sample data: two bytes per 16-bit sample.
  const auto header = sound::wavHeader(static_cast<std::uint32_t>(samples.size() * 2));
  Bytes b(header.begin(), header.end());
  sound::appendSamples(b, samples);
  return b;
}

const char* const kReadme =
    "Zenthar demo installation\r\n"
    "=========================\r\n"
    "\r\n"
    "zn/world.pak    imploded members (4 KiB dictionary): a shaded valley, its\r\n"
    "                palette, a knot mesh of both kinds, a tune, this text\r\n"
    "zn/mixed.pak    members imploded with 1 KiB and 2 KiB dictionaries\r\n"
    "zn/stored.pak   stored members: a grey altitude map and notes\r\n"
    "zn/*.btm ...    loose copies of some members\r\n"
    "pictures/       the valley as BMP, JPEG and TGA\r\n"
    "sounds/         the tune as a WAV file\r\n";

}  // namespace

std::vector<DemoFile> demoFiles() {
  const images::PlanarBitmapImage valley = landscape(320, 200);
  // The valley's second plane is reused as the grey pixels of the altitude map.
  images::PlanarBitmapImage altitude;  // grey, one byte per pixel, no palette
  altitude.width = valley.width;
  altitude.height = valley.height;
  altitude.colourPlane = valley.secondPlane;
  images::PlanarBitmapImage thumb = landscape(64, 40);

  const Bytes valleyBtm = images::writePlanarBitmap(valley);
  const Bytes altitudeBtm = images::writePlanarBitmap(altitude);
  const Bytes thumbBtm = images::writePlanarBitmap(thumb);
  const Bytes palette = images::writePalette(*valley.palette);
  const Bytes knotMsh = mesh::writeMesh(torusKnot(mesh::MeshKind::Msh, 96, 10));
  Bytes knotAmh = mesh::writeMesh(torusKnot(mesh::MeshKind::Amh, 48, 8));
  // Appends 16 little-endian words. Multiplying by 0x01010101 repeats the frame number in each
  // byte, so frame 3 gives 0x03030303.
  for (int frame = 0; frame < 16; ++frame) core::putU32le(knotAmh, static_cast<std::uint32_t>(frame * 0x01010101));  // animation data nobody reads
  const Bytes ringMsh = mesh::writeMesh(torusKnot(mesh::MeshKind::Msh, 24, 6));
  const std::vector<std::int16_t> samples = tune(22050);
  const Bytes tuneSfx = sound::writeSoundEffect(samples, 22050, 1);
  const Bytes notes = text("Level notes: the valley floods below altitude 90.\r\n");
  const Bytes sequence = resource(0x049B2991, "intro sequence: frames 0-47");

  // Member order matters to the arcpack edit tests, which use each archive's first, second and
  // last members. world.pak has 7 members, all imploded with a 4096 dictionary. mixed.pak uses
  // 1024 and 2048, and stored.pak stores all three members, one of them empty. Any member whose
  // stream is not smaller is still stored.
  std::vector<DemoFile> files{
      {"zn/world.pak", archive::buildPak({packed("valley.btm", valleyBtm, 4096), packed("terrain.plt", palette, 4096),
                                          packed("knot.msh", knotMsh, 4096), packed("knot.amh", knotAmh, 4096),
                                          packed("tune.sfx", tuneSfx, 4096), packed("readme.txt", text(kReadme), 4096),
                                          packed("intro.seq", sequence, 4096)})},
      {"zn/mixed.pak", archive::buildPak({packed("thumb.btm", thumbBtm, 1024), packed("ring.msh", ringMsh, 2048),
                                          packed("notes.txt", notes, 1024)})},
      {"zn/stored.pak", archive::buildPak({archive::storedMember("altitude.btm", altitudeBtm),
                                           archive::storedMember("notes.txt", notes), archive::storedMember("empty.dat", {})})},
      {"zn/valley.btm", valleyBtm},
      {"zn/terrain.plt", palette},
      {"zn/knot.msh", knotMsh},
      {"zn/knot.amh", knotAmh},
      {"zn/tune.sfx", tuneSfx},
      {"zn/intro.seq", sequence},
      {"zn/mystery.res", resource(0x000012AB, "a class the explorer does not know")},
      {"pictures/valley.tga", tga(valley)},
      {"sounds/tune.wav", wav(samples)},
      {"readme.txt", text(kReadme)},
      {"setup.dat", text("This file is no game resource.\n")},
  };
  const std::vector<core::Rgb> rgb = colours(valley);
  for (const char* format : {"BMP", "JPG"}) {
    Bytes picture = encodePicture(static_cast<int>(valley.width), static_cast<int>(valley.height), rgb, format);
    // An empty encoding leaves that picture out of the list. The extension is taken from the
    // format's first letter.
    if (!picture.empty()) files.push_back({std::string("pictures/valley.") + (format[0] == 'B' ? "bmp" : "jpg"), std::move(picture)});
  }
  return files;
}

// Returns an empty string on success. The first folder or file that fails stops the run with its
// reason, and files written before it stay on disk.
std::string writeDemoFolder(const std::filesystem::path& folder) {
  for (const DemoFile& f : demoFiles()) {
    const std::filesystem::path path = folder / f.path;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return "cannot create " + path.parent_path().string() + ": " + ec.message();
    std::string reason;
    if (!core::writeWholeFile(path, f.bytes, &reason)) return "cannot write " + path.string() + ": " + reason;
  }
  return {};
}

}  // namespace zen::mkdemo
