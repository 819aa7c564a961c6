#pragma once
// What a game mesh file holds besides the vertices, normals, triangles and
// texture texts that a standard model shows: the rest, which travels in the
// glTF file's `extras` so that import gives back the file it came from,
// changed only where the model was edited.
//
// The rest is every byte the standard data do not carry: the two headers and
// whatever lies between them (the file up to the body), the fourth field of
// each vertex and polygon record, blocks 3, 6 and 8 and the two gaps, the
// leading and trailing parts of each texture record (and the length field
// of an empty text, which may be any number up to 0), the bytes after the
// texture information block, and the length of a file that ends before its
// body does. Normals that are not one per vertex travel whole; a position or
// normal that the standard file cannot hold as it is (not finite, or a normal
// that is not of unit length) travels as the file's bits, keyed by vertex.
// Each polygon's corners travel too, by vertex number: the fourth field of a
// triangle goes back to the triangle on those corners wherever an editor put
// it (rest_matching.h).
//
// Editors' axes: the standard files are right-handed, y up, the game's are
// left-handed; z is negated both ways (exact), and triangle winding reversed.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mesh/mesh_model.h"

namespace tinygltf {
class Value;
}

namespace zen::models {

using Bits3 = std::array<std::uint32_t, 3>;  // three floats as the file holds them

struct TextureRest {
  std::int32_t lead = 0;
  std::array<std::uint8_t, mesh::kTextureTailSize> tail{};
  std::array<std::int32_t, 4> emptyTextLengths{};  // the length field of each text that is empty
};

struct MeshRest {
  std::vector<std::uint8_t> head;  // the file up to the body: headers and what lies between them
  std::vector<std::uint32_t> vertexFields;  // by vertex number; its size is the vertex count
  std::vector<std::int16_t> polygonFields;  // by polygon; its size is the polygon count
  // The vertex numbers of each polygon's corners, which tell a triangle again
  // wherever an editor puts it (rest_matching.h); none in older exports,
  // whose polygons are taken in order.
  std::optional<std::vector<std::array<std::int16_t, 3>>> polygonCorners;
  std::vector<mesh::ShortTriple> shortTriples;
  std::uint32_t gap1 = 0;
  std::optional<std::vector<mesh::Normal>> normalBlock;  // when not one normal per vertex
  std::vector<mesh::LongTriple> longTriples;
  std::uint32_t gap2 = 0;
  std::vector<mesh::Record24> records24;
  std::map<std::uint32_t, Bits3> positions;  // positions the standard file shows otherwise
  std::map<std::uint32_t, Bits3> normals;    // normals the standard file shows otherwise
  std::vector<TextureRest> textures;
  std::vector<std::uint8_t> after;       // the bytes after the texture information block
  std::optional<std::uint64_t> fileSize;  // a file that ends before its body does

  // The kind the head's class identifier names.
  mesh::MeshKind kind() const;
};

// A point or direction in the editors' frame (z negated), and back.
inline std::array<float, 3> editorFrame(float x, float y, float z) { return {x, y, -z}; }

// The position and normal the standard file holds for the game's values
// (in the editors' frame): the values themselves when the file can hold them.
std::array<float, 3> shownPosition(const Bits3& game);
std::array<float, 3> shownNormal(const Bits3& game);
Bits3 bitsOf(float x, float y, float z);

// The rest of a mesh file whose body `body` loaded.
MeshRest restOfMesh(std::span<const std::uint8_t> file, const mesh::MeshHeaders& headers, const mesh::Mesh& body);

tinygltf::Value restValue(const MeshRest& rest);
// The rest in `value`; nothing, and why, when it is not one.
std::optional<MeshRest> restOfValue(const tinygltf::Value& value, std::string& why);

// The mesh file of `mesh` (vertex and polygon fields, blocks 3, 6, 8, gaps and
// texture leads and tails are taken from `rest` by the caller) with the
// head, empty-text lengths, trailing bytes and length of `rest`.
std::vector<std::uint8_t> meshFileWithRest(const mesh::Mesh& mesh, const MeshRest& rest);

}  // namespace zen::models
