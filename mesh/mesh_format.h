#pragma once
// Layout of the game's mesh files ("msh" and "amh"): a 28-byte mesh header at
// offset 0, a 28-byte section header at the offset the mesh header names, and
// the body right after the section header. Both kinds share one layout; only
// the class identifier and the section identifier tell them apart.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/resource_header.h"

namespace zen::mesh {

enum class MeshKind { Msh, Amh };

// Each header is seven u32 fields.
inline constexpr std::size_t kHeaderFields = 7;
inline constexpr std::size_t kHeaderSize = kHeaderFields * 4;

// Mesh header fields (index of the u32); fields 2, 3, 4 and 6 are not interpreted.
inline constexpr std::size_t kMagicField = 0;
inline constexpr std::size_t kClassField = 1;
inline constexpr std::size_t kSectionOffsetField = 5;  // absolute offset of the section header
// Section header fields; fields 2 to 6 are not interpreted.
inline constexpr std::size_t kSectionIdField = 1;

inline constexpr std::uint32_t kMshSectionId = 0x7498;
inline constexpr std::uint32_t kAmhSectionId = 0x6838;

inline constexpr std::uint32_t classIdOf(MeshKind kind) {
  return kind == MeshKind::Msh ? core::class_id::kMesh : core::class_id::kAMesh;
}
inline constexpr std::uint32_t sectionIdOf(MeshKind kind) {
  return kind == MeshKind::Msh ? kMshSectionId : kAmhSectionId;
}

// Body record lengths in bytes. Blocks follow each other without gaps:
// vertices, polygons, short triples, a 4-byte gap, normals, long triples,
// a 4-byte gap, 24-byte records, texture information records.
// Vertices a mesh can index: a polygon's corners are signed 16-bit numbers.
inline constexpr std::size_t kMaxVertices = 32768;

inline constexpr std::size_t kVertexSize = 16;       // f32 x, y, z, 4 bytes not interpreted
inline constexpr std::size_t kPolygonSize = 8;       // i16 three vertex indices, i16 not interpreted
inline constexpr std::size_t kShortTripleSize = 6;   // three u16, not interpreted
inline constexpr std::size_t kNormalSize = 12;       // f32 nx, ny, nz
inline constexpr std::size_t kLongTripleSize = 12;   // three u32, not interpreted
inline constexpr std::size_t kRecord24Size = 24;     // not interpreted
inline constexpr std::size_t kGapSize = 4;
inline constexpr std::size_t kTextureTailSize = 12;  // after the four texts, not interpreted
// A texture information record: i32, four counted strings (i32 length L, then
// L bytes; L <= 0 is the empty text with no bytes), 12 bytes.
inline constexpr std::size_t kMinTextureInfoSize = 4 + 4 * 4 + kTextureTailSize;

// The two headers as read; fields the file does not reach are zero.
struct MeshHeaders {
  std::array<std::uint32_t, kHeaderFields> header{};
  std::array<std::uint32_t, kHeaderFields> section{};
  bool headerRead = false;   // all 28 bytes of the mesh header were there
  bool sectionRead = false;  // all 28 bytes at the section offset were there

  std::uint32_t classId() const { return header[kClassField]; }
  std::uint32_t sectionOffset() const { return header[kSectionOffsetField]; }
  // The kind the class identifier names (Msh for any other identifier).
  MeshKind kind() const { return classId() == core::class_id::kAMesh ? MeshKind::Amh : MeshKind::Msh; }
};

// Empty when the headers make a valid mesh; otherwise why they do not. A mesh
// needs both headers whole, the resource magic in both, and a matching pair of
// class and section identifiers (the pairs do not mix).
std::string meshHeadersProblem(const MeshHeaders& headers);

inline bool isValidMesh(const MeshHeaders& headers) { return meshHeadersProblem(headers).empty(); }

// Open as: the mesh header's magic and class become those of `kind`, whatever
// the file holds, when the header was read whole; the section header is
// left to be checked as ever.
inline void trustMeshClass(MeshHeaders& headers, MeshKind kind) {
  if (!headers.headerRead) return;
  headers.header[kMagicField] = core::kResourceMagic;
  headers.header[kClassField] = classIdOf(kind);
}

}  // namespace zen::mesh
