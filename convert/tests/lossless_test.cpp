// Nothing lost on the way out and back: every resource of the demo folder and
// of the fixtures comes back byte for byte, an edit changes only what it
// edits, every plane of a bitmap travels, and the glTF files are valid and in
// the editors' frame.

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "archive/byte_stream.h"
#include "archive/explode.h"
#include "archive/pak_directory.h"
#include "archive/pak_writer.h"
#include "convert/export_run.h"
#include "core/file_kind.h"
#include "core/little_endian.h"
#include "images/bitmap_rest.h"
#include "images/picture_conversion.h"
#include "images/planar_bitmap.h"
#include "images/planar_bitmap_writer.h"
#include "images/png_image.h"
#include "mesh/mesh_loader.h"
#include "mesh/mesh_writer.h"
#include "models/exchange/base64.h"
#include "testsupport/fixtures.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::convert {
namespace {

// What the export makes of a file's bytes.
core::ExportForm formOf(std::span<const std::uint8_t> bytes) { return core::classifyFile(bytes, "").exportForm(); }


namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::readFile;

// zenconv runs in this process's working folder, so every path passed to it is absolute.
testsupport::ProgramResult zenconv(const std::vector<std::string>& args) {
  return testsupport::runProgram(testsupport::program("zenconv"), args);
}

// The Khronos validator on `files`: its exit status (0: no file has an
// error) and its report, one issue a line.
testsupport::ProgramResult validateGltf(const std::vector<fs::path>& files) {
  // The script validates each file named after it. It loads the resources a file refers to from
  // that file's folder, with the URI decoded, and prints every message with its severity and
  // pointer. It exits 1 when any file has an error or when validation throws.
  static const char kScript[] = R"(
const fs = require('fs'), path = require('path');
const validator = require('gltf-validator');
const severities = ['Error', 'Warning', 'Information', 'Hint'];
(async () => {
  let errors = 0;
  for (const file of process.argv.slice(1)) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
      uri: path.basename(file),
      externalResourceFunction: (uri) => new Promise((resolve, reject) =>
        fs.readFile(path.join(path.dirname(file), decodeURIComponent(uri)),
                    (err, data) => err ? reject(err.toString()) : resolve(new Uint8Array(data)))),
    });
    for (const m of report.issues.messages)
      console.log(`${file}: ${severities[m.severity]} ${m.code} ${m.pointer || ''} ${m.message}`);
    errors += report.issues.numErrors;
  }
  process.exit(errors ? 1 : 0);
})().catch((e) => { console.log('validation failed: ' + e); process.exit(1); });
)";
  // The global npm modules folder, where gltf-validator is expected to be installed. NODE_PATH
  // lets require find it there.
  const auto root = testsupport::runProgram("/usr/bin/env", {"npm", "root", "-g"});
  std::string modules = root.out;
  while (!modules.empty() && modules.back() == '\n') modules.pop_back();
  // env sets NODE_PATH for node alone. With -e, the file paths follow node's own path in
  // process.argv, which is why the script reads from slice(1).
  std::vector<std::string> args = {"NODE_PATH=" + modules, "node", "-e", kScript};
  for (const fs::path& file : files) args.push_back(file.string());
  return testsupport::runProgram("/usr/bin/env", args);
}

// ---- The round trip table ----

// One resource: where it came from, its bytes, and the standard file export made of it.
struct Resource {
  // For the trace: a path, or for a member, the archive's path and the member's name.
  std::string label;
  // The original bytes the import must give back.
  Bytes bytes;
  // The exported file to import. Its stem is the game file's name.
  fs::path exported;
};

// Only these forms take part in the round trip. Any other form gives an empty extension and is
// left out.
std::string mainExtension(core::ExportForm kind) {
  switch (kind) {
    case core::ExportForm::Png: return ".png";
    case core::ExportForm::Palette: return ".gpl";
    case core::ExportForm::Models: return ".glb";
    default: return {};
  }
}

// The members of the archive at `path`, decoded, each exported once (aliases are not).
std::vector<std::pair<std::string, Bytes>> members(const fs::path& path) {
  std::vector<std::pair<std::string, Bytes>> out;
  const auto directory = archive::readPakDirectory(path.string());
  EXPECT_TRUE(directory) << path;
  if (!directory) return out;
  const Bytes file = readFile(path);
  // An entry whose offset and packed size were already seen is an alias and is skipped, as export
  // skips it.
  std::set<std::pair<std::int32_t, std::int32_t>> seen;
  for (const archive::PakEntry& e : directory->entries) {
    if (!seen.insert({e.offset, e.packedSize}).second) continue;
    const Bytes packed(file.begin() + e.offset, file.begin() + e.offset + e.packedSize);
    // A stored member is taken as its bytes stand. Any other member is exploded to its original
    // size.
    if (e.isStored()) {
      out.push_back({e.name, packed});
      continue;
    }
    archive::MemoryStream stream(packed);
    Bytes bytes;
    // The callback appends each block and returns true to go on.
    archive::explodeStream(stream, static_cast<std::uint64_t>(e.originalSize), [&](auto block) {
      bytes.insert(bytes.end(), block.begin(), block.end());
      return true;
    });
    out.push_back({e.name, bytes});
  }
  return out;
}

// Every bitmap, palette and mesh below `root`, loose or in an archive, with
// the file export made of it below `exportedRoot`.
void gather(const fs::path& root, const fs::path& exportedRoot, std::vector<Resource>& out) {
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Folders and links are not resources.
    if (!e.is_regular_file()) continue;
    const fs::path relative = e.path().lexically_relative(root);
    const Bytes bytes = readFile(e.path());
    const core::ExportForm kind = formOf(bytes);
    // An archive. Its members are exported below a folder named after the archive without its
    // extension, beside where the archive lies.
    if (kind == core::ExportForm::Folder) {
      const fs::path folder = exportedRoot / relative.parent_path() / e.path().stem();
      for (auto& [name, member] : members(e.path())) {
        const core::ExportForm memberKind = formOf(member);
        // A member with no main extension is left out.
        if (!mainExtension(memberKind).empty())
          out.push_back({relative.string() + ": " + name, member, folder / (name + mainExtension(memberKind))});
        if (memberKind == core::ExportForm::Models)  // the OBJ file that keeps its comment comes back too
          out.push_back({relative.string() + ": " + name, std::move(member), folder / (name + ".obj")});
      }
    } else if (!mainExtension(kind).empty()) {
      // A loose resource's export is its own relative path with the extension added, for example
      // zn/knot.msh as zn/knot.msh.glb.
      out.push_back({relative.string(), bytes, exportedRoot / (relative.string() + mainExtension(kind))});
      // A mesh also makes the round trip through OBJ.
      if (kind == core::ExportForm::Models) out.push_back({relative.string(), bytes, exportedRoot / (relative.string() + ".obj")});
    }
  }
}

class Lossless : public ::testing::Test {
 protected:
  // The demo and the fixtures are made and exported once for the whole suite, and every test reads
  // the same out folder.
  static void SetUpTestSuite() {
    // Created here and deleted in TearDownTestSuite, so the folder lasts until after the last test
    // of the suite.
    dir = new testsupport::TempDir;
    const auto made = testsupport::runProgram(testsupport::program("mkdemo"), {(dir->path() / "demo").string()});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    // The two inputs are exported as out/demo and out/game, named after their folders; resources()
    // relies on those names.
    const auto exported = zenconv({"export", "-q", "-o", (dir->path() / "out").string(), (dir->path() / "demo").string(),
                                   testsupport::fixture("game").string()});
    ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
  }
  static void TearDownTestSuite() { delete dir; }

  // Rebuilt from the files on each call, so it lists the resources as they stand.
  static std::vector<Resource> resources() {
    std::vector<Resource> all;
    gather(dir->path() / "demo", dir->path() / "out/demo", all);
    gather(testsupport::fixture("game"), dir->path() / "out/game", all);
    return all;
  }

  static testsupport::TempDir* dir;
};
testsupport::TempDir* Lossless::dir = nullptr;

TEST_F(Lossless, EveryResourceOfTheDemoAndTheFixturesComesBackByteForByte) {
  const std::vector<Resource> all = resources();
  std::map<core::ExportForm, int> kinds;
  // Counted by the original bytes. A mesh counts twice, once for glTF and once for OBJ, so 14
  // means at least seven meshes.
  for (const Resource& r : all) ++kinds[formOf(r.bytes)];
  // The table holds every kind, loose and packed, msh and amh, palette and grey bitmaps, 3 bytes per pixel.
  EXPECT_GE(kinds[core::ExportForm::Png], 8);
  EXPECT_GE(kinds[core::ExportForm::Palette], 3);
  EXPECT_GE(kinds[core::ExportForm::Models], 14);  // each through glTF and OBJ
  int number = 0;
  for (const Resource& r : all) {
    SCOPED_TRACE(r.label + " through " + r.exported.extension().string());
    // Each import gets a folder of its own, so no output meets another.
    const fs::path back = dir->path() / ("back-" + std::to_string(++number));
    const auto imported = zenconv({"import", "-o", back.string(), r.exported.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.out;
    // A note means something was guessed or set aside, which a lossless round trip must not need.
    EXPECT_EQ(imported.out.find("note:"), std::string::npos) << imported.out;
    // "knot.msh.glb" gives knot.msh, the name the import writes.
    const std::string name = r.exported.stem().string();
    const Bytes after = readFile(back / name);
    // The size is checked on its own, so a length difference is plain in the report.
    EXPECT_EQ(after.size(), r.bytes.size());
    // Reports the index of the first differing byte. The four-argument mismatch stops at the end
    // of the shorter range.
    EXPECT_TRUE(after == r.bytes) << "first difference at byte "
                                  << (std::mismatch(after.begin(), after.end(), r.bytes.begin(), r.bytes.end()).first - after.begin());
  }
}

// ---- An edit changes only what it edits ----

std::optional<tinygltf::Model> loadGlb(const fs::path& path) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string err, warn;
  // The failure is recorded but not fatal, so the caller's ASSERT on the result is what ends the
  // test.
  if (!loader.LoadBinaryFromFile(&model, &err, &warn, path.string())) {
    ADD_FAILURE() << path << ": " << err;
    return std::nullopt;
  }
  return model;
}

// The floats of an accessor of the model's first primitive, written tightly as export writes them.
float* accessorFloats(tinygltf::Model& model, int accessor) {
  const tinygltf::Accessor& a = model.accessors[accessor];
  const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
  // Neither byteStride nor the component type is checked, so the pointer is right only for tightly
  // packed floats. Writes through it change the model itself.
  return reinterpret_cast<float*>(model.buffers[view.buffer].data.data() + view.byteOffset + a.byteOffset);
}

TEST_F(Lossless, MovingOneVertexInTheGltfChangesOnlyThatVertexRecord) {
  for (const char* name : {"knot.amh", "knot.msh"}) {
    SCOPED_TRACE(name);
    const Bytes original = readFile(dir->path() / "demo/zn" / name);
    auto model = loadGlb(dir->path() / "out/demo/zn" / (std::string(name) + ".glb"));
    ASSERT_TRUE(model);
    tinygltf::Primitive& primitive = model->meshes[0].primitives[0];
    // The game file's own number for each vertex, kept as a float attribute.
    ASSERT_TRUE(primitive.attributes.count("_VERTEX_ID"));
    // The vertex numbered 17, wherever the file keeps it, moves up by one unit.
    const float* ids = accessorFloats(*model, primitive.attributes["_VERTEX_ID"]);
    const std::size_t count = model->accessors[primitive.attributes["POSITION"]].count;
    // The glTF may hold the vertices in another order, so vertex 17 is found by its number, not
    // its place. If at equals count, the number was not there.
    const std::size_t at = std::find(ids, ids + count, 17.0f) - ids;
    ASSERT_LT(at, count);
    // Adds one to y, the second of the three floats of that position.
    accessorFloats(*model, primitive.attributes["POSITION"])[3 * at + 1] += 1.0f;
    // The recorded maximum may no longer hold for the moved vertex, so it is dropped before
    // writing.
    model->accessors[primitive.attributes["POSITION"]].maxValues.clear();

    testsupport::TempDir edit;
    tinygltf::TinyGLTF writer;
    const fs::path glb = edit / (std::string(name) + ".glb");
    // The tinygltf arguments mean: images not embedded, buffers embedded, not pretty-printed,
    // written as binary glb.
    ASSERT_TRUE(writer.WriteGltfSceneToFile(&*model, glb.string(), false, true, false, true));
    const auto imported = zenconv({"import", "-o", (edit / "back").string(), glb.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.out;
    const Bytes after = readFile(edit / "back" / name);
    ASSERT_EQ(after.size(), original.size());

    const mesh::MeshHeaders headers = mesh::readMeshHeaders(original);
    // Vertex 17's record in the game file: past the section header and 4 more bytes, then 17
    // records of kVertexSize.
    const std::size_t record = headers.sectionOffset() + mesh::kHeaderSize + 4 + 17 * mesh::kVertexSize;
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < after.size(); ++i)
      if (after[i] != original[i]) differing.push_back(i);
    ASSERT_FALSE(differing.empty());
    // Every changed byte lies in bytes 4 to 7 of that record, so nothing but y changed.
    EXPECT_GE(differing.front(), record + 4);  // y, the second float of the record
    EXPECT_LT(differing.back(), record + 8);
    const float y = std::bit_cast<float>(core::readU32le(original.data() + record + 4));
    // The y read back is exactly the old y plus one, as a float.
    EXPECT_EQ(std::bit_cast<float>(core::readU32le(after.data() + record + 4)), y + 1.0f);
  }
}

// ---- glTF that editors read as they are ----

TEST_F(Lossless, EveryExportedGltfPassesTheValidatorAndReadsBackInBothLibraries) {
  std::vector<fs::path> glbs;
  for (const auto& e : fs::recursive_directory_iterator(dir->path() / "out"))
    if (e.path().extension() == ".glb") glbs.push_back(e.path());
  // At least seven meshes were exported, and all of them must pass.
  ASSERT_GE(glbs.size(), 7u);
  const auto validated = validateGltf(glbs);
  EXPECT_EQ(validated.exitCode, 0) << validated.out << validated.err;
  // Checked as well as the status, so an error line alone fails the test.
  EXPECT_EQ(validated.out.find(" Error "), std::string::npos) << validated.out;
  for (const fs::path& glb : glbs) {
    SCOPED_TRACE(glb.string());
    auto model = loadGlb(glb);
    ASSERT_TRUE(model);
    const tinygltf::Primitive& primitive = model->meshes.at(0).primitives.at(0);
    EXPECT_TRUE(primitive.attributes.count("_VERTEX_ID"));
    EXPECT_FALSE(primitive.attributes.count("TEXCOORD_0")) << "the game's meshes have no texture coordinates";
    Assimp::Importer importer;
    // Flags 0 means no post-processing, so Assimp's vertex count can be compared directly with the
    // accessor's.
    const aiScene* scene = importer.ReadFile(glb.string(), 0);
    ASSERT_TRUE(scene) << importer.GetErrorString();
    EXPECT_EQ(scene->mNumMeshes, 1u);
    EXPECT_EQ(scene->mMeshes[0]->mNumVertices, model->accessors[primitive.attributes.at("POSITION")].count);
  }
}

// A mesh of `triangles` on its vertices, with the normals the game gives them.
Bytes meshFile(const std::vector<mesh::Vertex>& vertices, const std::vector<mesh::Normal>& normals,
               const std::vector<std::array<std::int16_t, 3>>& triangles, const std::vector<mesh::TextureInfo>& textures = {}) {
  mesh::Mesh m;
  m.vertices = vertices;
  m.normals = normals;
  // Every triangle gets 0 as its fourth field.
  for (const auto& t : triangles) m.polygons.push_back({t, 0});
  m.textures = textures;
  return mesh::writeMesh(m);
}

std::array<double, 3> cross(const std::array<double, 3>& u, const std::array<double, 3>& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// The triangles of a glb as corner positions, and each corner's normal.
struct Corners {
  std::vector<std::array<std::array<double, 3>, 3>> positions, normals;
};
// Indices are read as 16-bit values, as export writes them. Each index picks three floats of
// position and three of normal.
Corners cornersOf(tinygltf::Model& model) {
  Corners out;
  tinygltf::Primitive& p = model.meshes[0].primitives[0];
  const float* positions = accessorFloats(model, p.attributes["POSITION"]);
  const float* normals = accessorFloats(model, p.attributes["NORMAL"]);
  const tinygltf::Accessor& indices = model.accessors[p.indices];
  const tinygltf::BufferView& view = model.bufferViews[indices.bufferView];
  const auto* index = reinterpret_cast<const std::uint16_t*>(model.buffers[0].data.data() + view.byteOffset + indices.byteOffset);
  // A trailing index that makes no whole triangle is ignored.
  for (std::size_t t = 0; t + 2 < indices.count; t += 3) {
    auto& corner = out.positions.emplace_back();
    auto& normal = out.normals.emplace_back();
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) {
        corner[c][k] = positions[3 * index[t + c] + k];
        normal[c][k] = normals[3 * index[t + c] + k];
      }
  }
  return out;
}

TEST(EditorsFrame, AGameTriangleFacesTheSameWayInTheRightHandedFrame) {
  // In the game's left-handed frame, seen from -z, a (0,0,1) -> b (0,1,1) -> c (1,0,1) runs
  // clockwise: its front faces -z, and so does the normal the game gives it.
  testsupport::TempDir dir;
  // Vertices are given as x, y, z and a fourth field, and all three normals are (0, 0, -1).
  testsupport::writeFile(dir / "tri.msh", meshFile({{0, 0, 1, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}},
                                                   {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}}, {{0, 1, 2}}));
  ASSERT_EQ(zenconv({"export", "-q", "-o", (dir / "out").string(), (dir / "tri.msh").string()}).exitCode, 0);
  auto model = loadGlb(dir / "out/tri.msh.glb");
  ASSERT_TRUE(model);
  const Corners corners = cornersOf(*model);
  ASSERT_EQ(corners.positions.size(), 1u);
  const auto& p = corners.positions[0];
  // In glTF's frame z is negated: the triangle lies at z = -1, its counter-clockwise
  // front (right-handed) faces +z, towards the origin, as the normal says.
  EXPECT_EQ(p[0][2], -1.0);
  const auto face = cross({p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]},
                          {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]});
  // A positive z in the cross product of the two edges means the corners run counter-clockwise
  // seen from +z.
  EXPECT_GT(face[2], 0);
  // The game's normal comes back with its z negated as well.
  EXPECT_EQ(corners.normals[0][0], (std::array<double, 3>{0, 0, 1}));
}

TEST(EditorsFrame, TheCubesFacesPointOutwards) {
  testsupport::TempDir dir;
  ASSERT_EQ(zenconv({"export", "-q", "-o", (dir / "out").string(), testsupport::fixture("game/cube.msh").string()}).exitCode, 0);
  auto model = loadGlb(dir / "out/cube.msh.glb");
  ASSERT_TRUE(model);
  const Corners corners = cornersOf(*model);
  // The cube's 6 faces are 12 triangles with 36 corners.
  ASSERT_EQ(corners.positions.size(), 12u);
  std::array<double, 3> centre{};
  for (const auto& t : corners.positions)
    for (const auto& c : t)
      for (int k = 0; k < 3; ++k) centre[k] += c[k] / 36;
  for (const auto& p : corners.positions) {
    const auto face = cross({p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]},
                            {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]});
    double outwards = 0;
    // The dot product of the triangle's cross product with the offset of its centre from the
    // cube's centre. It is positive when the front faces away from the centre.
    for (int k = 0; k < 3; ++k) outwards += face[k] * ((p[0][k] + p[1][k] + p[2][k]) / 3 - centre[k]);
    EXPECT_GT(outwards, 0);
  }
}

TEST(EditorsFrame, AMaterialIsNamedAfterItsTextureAndShowsTheBitmapsPicture) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "game");
  // Two texture records: skin.btm, which lies beside the mesh, and gone.btm, which does not exist.
  mesh::TextureInfo skin{7, "skin.btm", "terrain.plt", "", "demo", {}};
  mesh::TextureInfo missing{0, "gone.btm", "", "", "", {}};
  testsupport::writeFile(dir / "game/doll.msh", meshFile({{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}},
                                                         {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}}, {{0, 1, 2}}, {skin, missing}));
  testsupport::writeFile(dir / "game/skin.btm", images::writePlanarBitmap({2, 2, Bytes{1, 2, 3, 4}, {}, std::nullopt}));
  ASSERT_EQ(zenconv({"export", "-q", "-o", (dir / "out").string(), (dir / "game").string()}).exitCode, 0);
  auto model = loadGlb(dir / "out/game/doll.msh.glb");
  ASSERT_TRUE(model);
  ASSERT_EQ(model->materials.size(), 2u);
  // Materials keep the order of the texture records and take their bitmaps' names.
  EXPECT_EQ(model->materials[0].name, "skin.btm");
  EXPECT_EQ(model->materials[1].name, "gone.btm");
  ASSERT_EQ(model->images.size(), 1u) << "no picture for a bitmap that is not exported";
  // The image refers to the PNG export of skin.btm by its relative name.
  EXPECT_EQ(model->images[0].uri, "skin.btm.png");
  ASSERT_EQ(model->textures.size(), 1u);
  EXPECT_EQ(model->textures[0].source, 0);
  // The material's extras name its texture by index. gone.btm has no texture, so it has none.
  EXPECT_EQ(model->materials[0].extras.Get("texture").Get<int>(), 0);
  EXPECT_FALSE(model->materials[1].extras.Has("texture"));
  const std::string mtl(reinterpret_cast<const char*>(readFile(dir / "out/game/doll.msh.mtl").data()),
                        readFile(dir / "out/game/doll.msh.mtl").size());
  EXPECT_NE(mtl.find("newmtl skin.btm"), std::string::npos) << mtl;
  EXPECT_NE(mtl.find("map_Kd skin.btm.png"), std::string::npos) << mtl;
  // The palette name held in the record does not reach the MTL.
  EXPECT_EQ(mtl.find("terrain.plt"), std::string::npos) << mtl;
  const auto validated = validateGltf({dir / "out/game/doll.msh.glb"});
  EXPECT_EQ(validated.exitCode, 0) << validated.out << validated.err;
  // The same inside an archive: the bitmap is a member beside the mesh.
  testsupport::writeFile(dir / "game.pak", archive::buildPak({archive::storedMember("doll.msh", readFile(dir / "game/doll.msh")),
                                                               archive::storedMember("skin.btm", readFile(dir / "game/skin.btm"))}));
  ASSERT_EQ(zenconv({"export", "-q", "-o", (dir / "packed").string(), (dir / "game.pak").string()}).exitCode, 0);
  auto packed = loadGlb(dir / "packed/game/doll.msh.glb");
  ASSERT_TRUE(packed);
  ASSERT_EQ(packed->images.size(), 1u);
  EXPECT_EQ(packed->images[0].uri, "skin.btm.png");
  EXPECT_TRUE(fs::exists(dir / "packed/game/skin.btm.png"));
  // And back: all four texts and the record's leading number.
  const auto imported = zenconv({"import", "-o", (dir / "back").string(), (dir / "out/game/doll.msh.glb").string()});
  ASSERT_EQ(imported.exitCode, 0) << imported.out;
  EXPECT_EQ(readFile(dir / "back/doll.msh"), readFile(dir / "game/doll.msh"));
}

// ---- Bitmaps: every plane, no palette block, a long row ----

// A bitmap file of `width` x `height` pixels of `bytesPerPixel` bytes (pixel
// byte b of pixel i is i * 7 + b * 31), with non-zero header fields nobody
// reads, `surplus` bytes past the picture in its pixel block, and `after`
// behind the block.
Bytes bitmapFile(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel, std::uint32_t formatCode,
                 std::size_t surplus, const Bytes& after) {
  // The bytes one pixel takes in the block, as pixelStepOf gives them. With 4 bytes per pixel it
  // is 4, as the offsets in the tests below show.
  const std::uint32_t step = images::pixelStepOf(bytesPerPixel);
  // For example, 31 x 29 pixels at 4 bytes each make 3596 bytes, plus the surplus.
  const std::size_t block = std::size_t{width} * height * step + surplus;
  Bytes file;
  // Fourteen little-endian 32-bit fields make the 56-byte header. Bytes per pixel is field 11, at
  // byte 44, and field 12, at byte 48, holds the block's length.
  for (std::uint32_t field : {std::uint32_t{0x6E71}, std::uint32_t{0x04023750}, 11u, 12u, 13u, 14u, 15u, formatCode, 17u,
                              width, height, bytesPerPixel, static_cast<std::uint32_t>(block), 0xABCDEF01u})
    core::putU32le(file, field);
  for (std::size_t i = 0; i < block; ++i) file.push_back(static_cast<std::uint8_t>((i / step) * 7 + (i % step) * 31));
  // Whatever follows the block, for example a palette block.
  file.insert(file.end(), after.begin(), after.end());
  return file;
}

// The 56-byte header and 768 four-byte words, 3128 bytes in all, with `cut` bytes taken off its
// end.
Bytes paletteBlock(std::size_t cut = 0) {
  Bytes block;
  for (std::uint32_t field : {std::uint32_t{0x6E71}, std::uint32_t{0x0682CEF5}, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 255u})
    core::putU32le(block, field);
  // Each word's low three bytes come from i * 0x010203, and its top byte is 0x5A in every word.
  for (std::uint32_t i = 0; i < 768; ++i) core::putU32le(block, 0x5A000000u | (i * 0x010203u & 0xFFFFFF));
  block.resize(block.size() - cut);
  return block;
}

TEST(BitmapPlanes, EveryBitmapComesBackByteForByteWithEachPlaneAPicture) {
  struct Case {
    const char* what;
    Bytes file;
    std::size_t pictures;  // the colour picture and the plane pictures
  };
  const Bytes trailing{'e', 'n', 'd'};
  Bytes palettePlusTrailing = paletteBlock();
  palettePlusTrailing.insert(palettePlusTrailing.end(), trailing.begin(), trailing.end());
  // With a palette, 4 bytes per pixel give 4 pictures and 11 give 8; 2 give 2, and 1 or 0 give
  // only the colour picture.
  const std::vector<Case> cases = {
      {"4 bytes per pixel, palette", bitmapFile(31, 29, 4, 0, 0, paletteBlock()), 4},
      {"no palette block, format code 0", bitmapFile(32, 32, 1, 0, 0, {}), 1},
      {"70,000 x 1", bitmapFile(70000, 1, 1, 8, 0, {}), 1},
      {"1 x 70,000, two planes", bitmapFile(1, 70000, 2, 8, 0, {}), 2},
      {"11 bytes per pixel, a surplus and bytes after the palette", bitmapFile(5, 3, 11, 0, 9, palettePlusTrailing), 8},
      {"bytes per pixel 0", bitmapFile(4, 4, 0, 8, 0, {}), 1},
      {"a palette block cut short", bitmapFile(4, 4, 1, 0, 0, paletteBlock(1000)), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Export gives the colour picture first, then one picture for each plane.
    const core::Conversion exported = images::bitmapToPng(c.file);
    ASSERT_TRUE(exported.ok) << exported.error;
    ASSERT_EQ(exported.files.size(), c.pictures);
    images::PlanePngs planes;
    // The files after the first are the planes, from plane 2 on.
    for (std::size_t i = 1; i < exported.files.size(); ++i) {
      EXPECT_EQ(exported.files[i].suffix, images::planeSuffix(static_cast<std::uint32_t>(i + 1)));
      planes.push_back(exported.files[i].bytes);
    }
    // Converted back from the colour picture and the planes alone, with no member to fill anything
    // in from.
    const core::Conversion back = images::pngToBitmap(exported.files[0].bytes, planes, {});
    ASSERT_TRUE(back.ok) << back.error;
    // A note would mean something did not come back as it was exported.
    EXPECT_TRUE(back.note.empty()) << back.note;
    // Compared byte for byte, with the surplus, the palette and the trailing bytes included.
    EXPECT_TRUE(back.files[0].bytes == c.file);
  }
}

TEST(BitmapPlanes, AHeaderClaimingHugePixelsIsRefused) {
  Bytes file = bitmapFile(2, 2, 1, 8, 0, {});
  core::putU32le(file, 0);
  file[44] = 0xFF, file[45] = 0xFF, file[46] = 0xFF, file[47] = 0x7F;  // 2^31 - 1 bytes per pixel
  // 2 x 2 is 4 pixels, each claiming 2147483647 bytes, far over the 268435456 bytes the conversion
  // takes.
  EXPECT_EQ(images::bitmapToPng(file).error, "the picture's pixels take 4 x 2147483647 bytes, more than the 268435456 converted");
}

TEST(BitmapPlanes, AColourOrPlaneEditedInItsPictureChangesThatByteAlone) {
  const Bytes original = bitmapFile(6, 5, 4, 0, 0, paletteBlock());
  const core::Conversion exported = images::bitmapToPng(original);
  ASSERT_TRUE(exported.ok);
  images::PngReadResult colours = images::decodePng(exported.files[0].bytes);
  images::PngReadResult plane3 = images::decodePng(exported.files[2].bytes);
  ASSERT_TRUE(colours.ok && plane3.ok);
  // Pixel 7's colour index. At 4 bytes a pixel, its byte lies at 56 + 7 * 4.
  colours.picture.pixels[7] ^= 0x55;
  colours.picture.palette[200] = {1, 2, 3};
  // Plane 3 is the third byte of each pixel, so pixel 12's byte lies at 56 + 12 * 4 + 2.
  plane3.picture.pixels[12] ^= 0xFF;
  // Planes 2 and 4 go back as exported, and plane 3 goes back edited.
  const core::Conversion back = images::pngToBitmap(images::encodePng(colours.picture), {exported.files[1].bytes, images::encodePng(plane3.picture), exported.files[3].bytes}, {});
  ASSERT_TRUE(back.ok) << back.error;
  Bytes expected = original;
  expected[56 + 7 * 4] ^= 0x55;
  expected[56 + 12 * 4 + 2] ^= 0xFF;
  // Past the bitmap header and its 6 x 5 pixels of 4 bytes, past the palette's 56-byte header and
  // 12 bytes for each of the 200 colours before, then 8 bytes into colour 200.
  const std::size_t third = 56 + 30 * 4 + 56 + 200 * 12 + 8;
  expected[third] = 1, expected[third + 1] = 2, expected[third + 2] = 3;  // the fourth byte stays
  EXPECT_TRUE(back.files[0].bytes == expected);
}

TEST(BitmapPlanes, ANewExportLeavesNoStalePlanePictureBeside) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "game");
  std::ostringstream unused;
  ExportOptions options;
  options.outputDir = dir / "out";
  // 4 bytes per pixel puts planes 2 to 4 beside the picture.
  testsupport::writeFile(dir / "game/sky.btm", bitmapFile(4, 4, 4, 8, 0, {}));
  ASSERT_TRUE(runExport({(dir / "game").string()}, options, unused).failures.empty());
  for (const char* plane : {"sky.btm.plane2.png", "sky.btm.plane3.png", "sky.btm.plane4.png"})
    EXPECT_TRUE(fs::exists(dir / "out/game" / plane)) << plane;
  // Now 2 bytes per pixel over the same output: plane 2 alone is current, so planes 3 and 4 must
  // be removed.
  testsupport::writeFile(dir / "game/sky.btm", bitmapFile(4, 4, 2, 8, 0, {}));
  ASSERT_TRUE(runExport({(dir / "game").string()}, options, unused).failures.empty());
  EXPECT_TRUE(fs::exists(dir / "out/game/sky.btm.plane2.png"));
  EXPECT_FALSE(fs::exists(dir / "out/game/sky.btm.plane3.png"));
  EXPECT_FALSE(fs::exists(dir / "out/game/sky.btm.plane4.png"));
  // And the import takes the planes there are.
  const auto imported = zenconv({"import", "-o", (dir / "back").string(), (dir / "out/game/sky.btm.png").string()});
  ASSERT_EQ(imported.exitCode, 0) << imported.out;
  // The import takes the picture and plane 2 and gives back the new bitmap.
  EXPECT_EQ(readFile(dir / "back/sky.btm"), bitmapFile(4, 4, 2, 8, 0, {}));
}

}  // namespace
}  // namespace zen::convert

namespace zen::convert {
namespace {

// ---- Meshes the writer would never make ----

TEST(OddMeshes, EveryOddityComesBackByteForByteThroughGltfAndObj) {
  // Each vertex has a different fourth field, one of them with its high bits set.
  const std::vector<mesh::Vertex> vertices{{0, 0, 1, 0xDEADBEEF}, {0, 1, 1, 6}, {1, 0, 1, 7}};
  const std::vector<mesh::Normal> unit{{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  // A NaN with low bits of its own. The file comparison is byte for byte, so those bits must
  // survive both formats.
  const float nan = std::bit_cast<float>(0x7FC01234u);

  // Headers with fields nobody reads and 12 bytes between them, a NaN
  // position, a zero and a long normal, an empty text whose length field is
  // negative, and bytes after the texture block.
  mesh::Mesh odd;
  odd.vertices = vertices;
  odd.vertices[1].y = nan;
  odd.normals = {{0, 0, 0}, {0, 0, -3}, {0, 0, -1}};
  odd.polygons = {{{0, 1, 2}, -5}};
  odd.shortTriples = {{1, 2, 3}};
  odd.gap1 = 77;
  odd.longTriples = {{4, 5, 6}};
  odd.gap2 = 88;
  odd.records24 = {mesh::Record24{9, 9, 9}};
  odd.textures = {{-3, "skin.btm", "", "c", "", {1, 2, 3}}};
  Bytes oddFile = mesh::writeMesh(odd);
  // Inserts 12 bytes of 0xEE at offset 28, where the writer's section header began. Byte 20 then
  // points 12 bytes further on.
  oddFile.insert(oddFile.begin() + 28, 12, 0xEE);
  // Adds four bytes after the texture block.
  core::putU32le(oddFile, 0x12345678);
  oddFile[20] = 40;                  // the section header after the 12 bytes
  oddFile[8] = 1, oddFile[56] = 2;   // fields nobody reads
  const std::size_t emptyB = oddFile.size() - 4 - 12 - 4 - 1 - 4 - 4 - 4;  // text b's length field
  for (int k = 0; k < 4; ++k) oddFile[emptyB + k] = 0xFF;  // -1
  // The odd file must still load as a mesh, or its round trip would prove nothing.
  ASSERT_TRUE(mesh::loadMeshBody(oddFile, mesh::readMeshHeaders(oddFile)).loaded);

  mesh::Mesh fewNormals;
  fewNormals.vertices = vertices;
  // Only one normal for three vertices.
  fewNormals.normals = {{1, 0, 0}};
  fewNormals.polygons = {{{0, 1, 2}, 0}};

  // A file that ends inside the tail of its last texture record (zeros there).
  mesh::Mesh cut;
  cut.vertices = vertices;
  cut.normals = unit;
  cut.polygons = {{{0, 1, 2}, 0}};
  cut.textures = {{0, "a", "b", "", "", {}}};
  Bytes cutFile = mesh::writeMesh(cut);
  // Five bytes short, so the file ends inside the last texture record.
  cutFile.resize(cutFile.size() - 5);

  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"odd", oddFile}, {"few-normals", mesh::writeMesh(fewNormals)}, {"cut", cutFile}};
  // Each file is exported once, then comes back through glb and through OBJ, each into a folder of
  // its own.
  for (const auto& [what, file] : cases) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / (std::string(what) + ".msh"), file);
    const auto exported = zenconv({"export", "-q", "-o", (dir / "out").string(), (dir / (std::string(what) + ".msh")).string()});
    ASSERT_EQ(exported.exitCode, 0) << exported.out;
    for (const char* format : {".glb", ".obj"}) {
      SCOPED_TRACE(std::string(what) + format);
      const fs::path back = dir / (std::string("back") + format);
      const auto imported = zenconv({"import", "-o", back.string(), (dir / "out" / (std::string(what) + ".msh" + format)).string()});
      ASSERT_EQ(imported.exitCode, 0) << imported.out;
      EXPECT_EQ(imported.out.find("note:"), std::string::npos) << imported.out;
      // The very bytes of the file come back, gaps, unread fields and trailing bytes included.
      EXPECT_TRUE(readFile(back / (std::string(what) + ".msh")) == file);
    }
    // The exported glb of each odd mesh must still be valid glTF.
    const auto validated = validateGltf({dir / "out" / (std::string(what) + ".msh.glb")});
    EXPECT_EQ(validated.exitCode, 0) << validated.out << validated.err;
  }
}

// ---- Editors that reorder what they keep ----

// An OBJ file as its vertices, their normals and its triangles (1-based, the
// editors' winding), with every other line kept where it stood.
struct ObjLines {
  std::vector<std::string> head, middle, tail;  // before the vertices, between them and the faces, after the faces
  std::vector<std::string> positions, normals;
  std::vector<std::array<int, 3>> faces;
};

// Each corner word of an f line yields its vertex number: stoi stops at the first slash, so "3//3"
// gives 3.
ObjLines objLines(const std::string& text) {
  ObjLines obj;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("v ")) {
      obj.positions.push_back(line);
    } else if (line.starts_with("vn ")) {
      obj.normals.push_back(line);
    } else if (line.starts_with("f ")) {
      std::array<int, 3>& face = obj.faces.emplace_back();
      std::istringstream corners(line.substr(2));
      for (int& corner : face) {
        std::string word;
        corners >> word;
        corner = std::stoi(word);
      }
    } else {
      (obj.positions.empty() ? obj.head : obj.faces.empty() ? obj.middle : obj.tail).push_back(line);
    }
  }
  return obj;
}

// Rebuilds the file with the normals straight after the positions. Each face corner names the same
// number for position and normal.
std::string objText(const ObjLines& obj) {
  std::string text;
  const auto lines = [&](const std::vector<std::string>& some) {
    for (const std::string& line : some) text += line + "\n";
  };
  lines(obj.head), lines(obj.positions), lines(obj.normals), lines(obj.middle);
  for (const auto& f : obj.faces) {
    text += "f";
    for (int c : f) text += " " + std::to_string(c) + "//" + std::to_string(c);
    text += "\n";
  }
  lines(obj.tail);
  return text;
}

// The vertices in the order `order` names (new position k holds old vertex order[k]).
void reorderVertices(ObjLines& obj, const std::vector<int>& order) {
  ObjLines before = obj;
  // newPlace is the inverse of order: old vertex order[k] moves to place k. With order {3, 2, 1,
  // 0}, face corner 4 becomes corner 1.
  std::vector<int> newPlace(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    obj.positions[k] = before.positions[order[k]];
    obj.normals[k] = before.normals[order[k]];
    newPlace[order[k]] = static_cast<int>(k);
  }
  for (auto& f : obj.faces)
    for (int& c : f) c = newPlace[c - 1] + 1;
}

// The game's triangle order of a glb, `edit`ed as lists of three corners (the editors' winding).
void editGlbTriangles(tinygltf::Model& model, const std::function<void(std::vector<std::array<std::uint16_t, 3>>&)>& edit) {
  tinygltf::Primitive& p = model.meshes[0].primitives[0];
  const tinygltf::Accessor& indices = model.accessors[p.indices];
  const tinygltf::BufferView& view = model.bufferViews[indices.bufferView];
  const auto* index = reinterpret_cast<const std::uint16_t*>(model.buffers[0].data.data() + view.byteOffset + indices.byteOffset);
  std::vector<std::array<std::uint16_t, 3>> triangles;
  // Each run of three indices is one triangle, in the glb's order.
  for (std::size_t t = 0; t + 2 < indices.count; t += 3) triangles.push_back({index[t], index[t + 1], index[t + 2]});
  edit(triangles);
  // The new list in a view of its own at the buffer's end.
  Bytes& data = model.buffers[0].data;
  tinygltf::BufferView added;
  added.buffer = 0;
  added.byteOffset = data.size();
  // Three 16-bit indices take 6 bytes a triangle.
  added.byteLength = triangles.size() * 6;
  added.target = TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;
  data.resize(data.size() + added.byteLength);
  std::memcpy(data.data() + added.byteOffset, triangles.data(), added.byteLength);
  // The buffer's length is rounded up to a multiple of 4.
  data.resize((data.size() + 3) / 4 * 4);
  model.bufferViews.push_back(added);
  // The copy keeps the component type and the other fields of the old index accessor. The old view
  // and accessor stay in the model but are no longer used.
  tinygltf::Accessor list = indices;
  list.bufferView = static_cast<int>(model.bufferViews.size() - 1);
  list.byteOffset = 0;
  list.count = triangles.size() * 3;
  model.accessors.push_back(list);
  // The primitive now uses the new list.
  p.indices = static_cast<int>(model.accessors.size() - 1);
}

TEST(ReorderingEditors, EveryVertexAndTriangleKeepsItsOwnFourthField) {
  // Four vertices and four triangles, each with a fourth field of its own.
  mesh::Mesh original;
  // Fourth fields 10 to 13 on the vertices and 20 to 23 on the triangles, all different, so any
  // mix-up shows.
  original.vertices = {{0, 0, 1, 10}, {0, 1, 1, 11}, {1, 0, 1, 12}, {1, 1, 2, 13}};
  original.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  original.polygons = {{{0, 1, 2}, 20}, {{1, 3, 2}, 21}, {{0, 2, 3}, 22}, {{0, 3, 1}, 23}};
  // After each edit, the import must give exactly what writeMesh makes of the expected mesh.
  const Bytes file = mesh::writeMesh(original);
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "rock.msh", file);
  ASSERT_EQ(zenconv({"export", "-q", "-o", (dir / "out").string(), (dir / "rock.msh").string()}).exitCode, 0);

  const auto reversed = [](auto& list) { std::reverse(list.begin(), list.end()); };
  const auto reversedPolygons = [](mesh::Mesh& m) { std::reverse(m.polygons.begin(), m.polygons.end()); };
  struct Case {
    const char* what;
    std::function<void(tinygltf::Model&)> glb;  // the edit of the glb, or
    std::function<void(ObjLines&)> obj;         // of the OBJ file
    std::function<void(mesh::Mesh&)> expected;  // what import gives, from the original mesh
    std::string note;                           // "": none
  };
  const std::vector<Case> cases = {
      {"glb, triangles in reverse order", [&](tinygltf::Model& m) { editGlbTriangles(m, reversed); }, {}, reversedPolygons, ""},
      {"glb, triangles reversed and each started at its next corner",
       [&](tinygltf::Model& m) {
         editGlbTriangles(m, [&](auto& triangles) {
           reversed(triangles);
           for (auto& t : triangles) t = {t[1], t[2], t[0]};
         });
       },
       {},
       [&](mesh::Mesh& m) {
         reversedPolygons(m);
         // Rotating the glb corners gives game corners that start at the last one. The triangle
         // keeps its own fourth field.
         for (auto& p : m.polygons) p.index = {p.index[2], p.index[0], p.index[1]};
       },
       ""},
      {"glb, a triangle repeated", [&](tinygltf::Model& m) { editGlbTriangles(m, [](auto& t) { t.push_back(t[0]); }); }, {},
       [](mesh::Mesh& m) { m.polygons.push_back({m.polygons[0].index, 0}); },
       "1 of the 5 triangles of rock.msh.glb matches no exported triangle: its fourth field is 0"},
      {"glb of an older export, without the triangles' corners",
       [](tinygltf::Model& m) { m.meshes[0].extras.Get<tinygltf::Value::Object>()["zenthar"].Get<tinygltf::Value::Object>().erase("polygonCorners"); },
       {}, [](mesh::Mesh&) {}, ""},
      {"glb of an older export with a triangle repeated",
       [&](tinygltf::Model& m) {
         m.meshes[0].extras.Get<tinygltf::Value::Object>()["zenthar"].Get<tinygltf::Value::Object>().erase("polygonCorners");
         editGlbTriangles(m, [](auto& t) { t.push_back(t[0]); });
       },
       {},
       [](mesh::Mesh& m) {
         // Without the corners, the edited list matches none of the exported triangles. All five
         // take 0 as their fourth field, and the repeat copies triangle 0's corners.
         m.polygons.push_back(m.polygons[0]);
         for (auto& p : m.polygons) p.extra = 0;
       },
       "5 of the 5 triangles of rock.msh.glb match no exported triangle: their fourth fields are 0"},
      {"obj, vertices in reverse order", {}, [](ObjLines& o) { reorderVertices(o, {3, 2, 1, 0}); }, [](mesh::Mesh&) {}, ""},
      {"obj, triangles in reverse order", {}, [&](ObjLines& o) { reversed(o.faces); }, reversedPolygons, ""},
      {"obj, vertices reordered and one of them moved", {},
       [](ObjLines& o) {
         reorderVertices(o, {3, 2, 1, 0});
         o.positions[0] = "v 2 1 -2";  // vertex 3, one unit further along x
       },
       [](mesh::Mesh& m) {
         // Vertex 3, once moved, matches no exported vertex, so its fourth field becomes 0 and a
         // note names it.
         m.vertices[3].x += 1;
         m.vertices[3].extra = 0;
         for (int t : {1, 2, 3}) m.polygons[t].extra = 0;  // on vertex 3
       },
       "1 of the 4 vertices of rock.msh.obj matches no exported vertex: its fourth field is 0"},
      {"obj, one vertex moved in its place", {}, [](ObjLines& o) { o.positions[1] = "v 0 2 -1"; },
       [](mesh::Mesh& m) { m.vertices[1].y += 1; }, ""},
      {"obj of an older export, without the vertices' positions", {},
       [](ObjLines& o) {
         // The last tail line is the comment carrying the mesh's extra data as base64 JSON.
         // Removing vertexPositions and rest.polygonCorners makes it read like an older export's.
         std::string& comment = o.tail.back();
         const std::string prefix = "# zenthar mesh: ";
         ASSERT_TRUE(comment.starts_with(prefix));
         const auto json = zen::models::decodeBase64(comment.substr(prefix.size()));
         ASSERT_TRUE(json);
         auto carried = nlohmann::json::parse(json->begin(), json->end());
         ASSERT_EQ(carried.erase("vertexPositions"), 1u);
         carried["rest"].erase("polygonCorners");
         const std::string text = carried.dump();
         // Put back in the same comment form.
         comment = prefix + zen::models::encodeBase64({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
       },
       [](mesh::Mesh&) {}, ""},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits in a folder of its own and imports into a back folder inside it.
    const fs::path edited = dir / ("edit-" + std::to_string(++number)) / (c.glb ? "rock.msh.glb" : "rock.msh.obj");
    fs::create_directories(edited.parent_path());
    if (c.glb) {
      auto model = loadGlb(dir / "out/rock.msh.glb");
      ASSERT_TRUE(model);
      c.glb(*model);
      tinygltf::TinyGLTF writer;
      ASSERT_TRUE(writer.WriteGltfSceneToFile(&*model, edited.string(), false, true, false, true));
    } else {
      const Bytes text = readFile(dir / "out/rock.msh.obj");
      // Reads the exported OBJ, edits its lines and writes them back in the layout objText gives.
      ObjLines obj = objLines({text.begin(), text.end()});
      c.obj(obj);
      const std::string changed = objText(obj);
      testsupport::writeFile(edited, {changed.begin(), changed.end()});
    }
    const auto imported = zenconv({"import", "-o", (edited.parent_path() / "back").string(), edited.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.out;
    // A case with no expected note must import without any note at all.
    if (c.note.empty())
      EXPECT_EQ(imported.out.find("note:"), std::string::npos) << imported.out;
    else
      EXPECT_NE(imported.out.find(c.note), std::string::npos) << imported.out;
    mesh::Mesh expected = original;
    c.expected(expected);
    const Bytes back = readFile(edited.parent_path() / "back/rock.msh");
    const mesh::MeshBody body = mesh::loadMeshBody(back, mesh::readMeshHeaders(back));
    ASSERT_TRUE(body.loaded);
    EXPECT_EQ(body.mesh.vertices, expected.vertices);
    EXPECT_EQ(body.mesh.polygons, expected.polygons);
    // The whole file must equal what writeMesh makes of the expected mesh.
    EXPECT_TRUE(back == mesh::writeMesh(expected));
  }
}

// ---- glTF files that lie ----

TEST(HostileGltf, LyingFilesAreRefusedAndExtrasThatDoNotFitAreSetAside) {
  testsupport::TempDir dir;
  // One triangle whose vertices carry 5, 6 and 7 as fourth fields.
  testsupport::writeFile(dir / "tri.msh", meshFile({{0, 0, 1, 5}, {0, 1, 1, 6}, {1, 0, 1, 7}},
                                                   {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}}, {{0, 1, 2}}));
  ASSERT_EQ(zenconv({"export", "-q", "-o", (dir / "out").string(), (dir / "tri.msh").string()}).exitCode, 0);
  struct Case {
    const char* what;
    std::function<void(tinygltf::Model&)> lie;
    std::string message;  // a failure when `refused`, else the note
    bool refused;
  };
  // Returns a reference into the model's accessors, so a lie changes the model that is written
  // below.
  const auto attribute = [](tinygltf::Model& m, const char* name) -> tinygltf::Accessor& {
    return m.accessors[m.meshes[0].primitives[0].attributes[name]];
  };
  const auto ids = [](tinygltf::Model& m) { return accessorFloats(m, m.meshes[0].primitives[0].attributes["_VERTEX_ID"]); };
  // A refused file fails and writes nothing. The other files are imported from the standard data,
  // with their extras set aside and a note.
  const std::vector<Case> cases = {
      {"positions beyond their view", [&](tinygltf::Model& m) { attribute(m, "POSITION").count = 1000; }, "accessor 0: its elements lie outside the buffer view", true},
      {"a byte stride too large", [&](tinygltf::Model& m) { m.bufferViews[0].byteStride = 240; }, "accessor 0: its elements lie outside the buffer view", true},
      {"a view beyond its buffer", [&](tinygltf::Model& m) { m.bufferViews[3].byteLength = 1 << 20; }, "the model reader refused the file", true},
      {"a huge index count", [&](tinygltf::Model& m) { m.accessors[m.meshes[0].primitives[0].indices].count = 1u << 31; }, "the model reader refused the file", true},
      {"a triangle on a vertex not there", [&](tinygltf::Model& m) {
         const tinygltf::Accessor& a = m.accessors[m.meshes[0].primitives[0].indices];
         // The second index, taken from the start of its view, now names vertex 9 of the 3 there
         // are.
         reinterpret_cast<std::uint16_t*>(m.buffers[0].data.data() + m.bufferViews[a.bufferView].byteOffset)[1] = 9;
       }, "a triangle uses vertex 9 of 3", true},
      {"a position that is no number", [&](tinygltf::Model& m) { accessorFloats(m, m.meshes[0].primitives[0].attributes["POSITION"])[4] = NAN; },
       "accessor 0: vertex 1 has no finite position", true},
      {"an infinite position", [&](tinygltf::Model& m) { accessorFloats(m, m.meshes[0].primitives[0].attributes["POSITION"])[8] = -INFINITY; },
       "accessor 0: vertex 2 has no finite position", true},
      {"a vertex number out of range", [&](tinygltf::Model& m) { ids(m)[1] = 3; }, "_VERTEX_ID 3 is beyond its 3 vertices", false},
      {"a vertex number twice", [&](tinygltf::Model& m) { ids(m)[2] = 0; }, "_VERTEX_ID 0 is repeated", false},
      {"a vertex number that is no number", [&](tinygltf::Model& m) { ids(m)[2] = 0.5f; }, "is not a vertex number", true},
      {"extras of another mesh", [&](tinygltf::Model& m) {
         // A value that is not base64 where the extras expect base64.
         m.meshes[0].extras.Get<tinygltf::Value::Object>()["zenthar"].Get<tinygltf::Value::Object>()["polygonFields"] = tinygltf::Value(std::string("AAA"));
       }, "\"polygonFields\" is not base64 text", false},
      {"a head that is no mesh's", [&](tinygltf::Model& m) {
         m.meshes[0].extras.Get<tinygltf::Value::Object>()["zenthar"].Get<tinygltf::Value::Object>()["head"] = tinygltf::Value(std::string("AAAA"));
       }, "the head is not the start of a mesh file", false},
      {"an overridden position of the vertex after the last", [&](tinygltf::Model& m) {
         tinygltf::Value::Object positions;
         positions["3"] = tinygltf::Value(std::string("AAAAAAAAAAAAAAAA"));  // 12 bytes
         // Overrides are keyed by vertex number, and "3" is one past the last of the three
         // vertices.
         m.meshes[0].extras.Get<tinygltf::Value::Object>()["zenthar"].Get<tinygltf::Value::Object>()["positions"] = tinygltf::Value(positions);
       }, "an overridden value names vertex \"3\", not one of the mesh's", false},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = loadGlb(dir / "out/tri.msh.glb");
    ASSERT_TRUE(model);
    c.lie(*model);
    // Each lie is written in a folder of its own.
    const fs::path glb = dir / ("lie-" + std::to_string(++number)) / "tri.msh.glb";
    fs::create_directories(glb.parent_path());
    tinygltf::TinyGLTF writer;
    ASSERT_TRUE(writer.WriteGltfSceneToFile(&*model, glb.string(), false, true, false, true));
    const fs::path back = glb.parent_path() / "back";
    const auto r = zenconv({"import", "-o", back.string(), glb.string()});
    // The exit status is 1 when the file is refused and 0 when it is only noted.
    EXPECT_EQ(r.exitCode, c.refused ? 1 : 0) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    if (c.refused) {
      EXPECT_NE(r.out.find("failed: " + glb.string() + ": "), std::string::npos) << r.out;
      // A refused file writes no mesh.
      EXPECT_FALSE(fs::exists(back / "tri.msh"));
    } else {
      // Named in the note; the mesh from the standard data alone: its vertices, not their fourth fields.
      EXPECT_NE(r.out.find("the extras of tri.msh.glb do not fit its mesh"), std::string::npos) << r.out;
      const mesh::MeshBody body = mesh::loadMeshBody(readFile(back / "tri.msh"), mesh::readMeshHeaders(readFile(back / "tri.msh")));
      ASSERT_TRUE(body.loaded);
      EXPECT_EQ(body.mesh.vertices.size(), 3u);
      // Vertex 0 had 5 as its fourth field. With the extras set aside, it comes back as 0.
      EXPECT_EQ(body.mesh.vertices[0].extra, 0u);
    }
  }
}

}  // namespace
}  // namespace zen::convert
