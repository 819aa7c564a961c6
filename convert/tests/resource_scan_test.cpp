// The scan for resources inside unknown data: resources embedded in junk at
// odd offsets are found with the lengths they claim, whatever the block size;
// headers of unknown classes and a magic cut off by the end are not.

#include <gtest/gtest.h>

#include "archive/pak_writer.h"
#include "convert/resource_scan.h"
#include "core/little_endian.h"
#include "core/resource_header.h"
#include "images/planar_bitmap_writer.h"
#include "mesh/mesh_writer.h"

namespace zen::convert {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes junk(std::size_t count, std::uint8_t seed) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 + (seed + i * 7) % 0x50);
  return bytes;
}

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

Bytes resourceHeader(std::uint32_t classId) {
  Bytes header;
  core::putU32le(header, core::kResourceMagic);
  core::putU32le(header, classId);
  return header;
}

Bytes bitmap(bool withPalette) {
  images::PlanarBitmapImage image;
  image.width = 5;
  image.height = 3;
  image.colourPlane.assign(15, 0x21);
  if (withPalette) image.palette = images::PaletteTable{};
  return images::writePlanarBitmap(image);
}

Bytes texturedMesh() {
  mesh::Mesh model;
  model.kind = mesh::MeshKind::Amh;
  model.vertices.resize(3);
  model.polygons.push_back({{0, 1, 2}, 0});
  model.normals.resize(2);
  model.records24.resize(1);
  model.textures.push_back({1, "wall", "", "stone.btm", "x", {}});
  return mesh::writeMesh(model);
}

Bytes textArchive() {
  return archive::buildPak({archive::storedMember("readme.txt", Bytes{'h', 'e', 'l', 'l', 'o'})});
}

struct Fixture {
  Bytes data;
  std::vector<ResourceHit> expected;
};

// Three resources at odd offsets among junk, a header of a class the table
// lacks, and the magic as the very last bytes.
Fixture embeddedResources() {
  Fixture f;
  append(f.data, junk(1001, 1));
  for (const auto& [classId, bytes] : {std::pair{core::class_id::kPlanarBitmap, bitmap(false)},
                                       std::pair{core::class_id::kAMesh, texturedMesh()},
                                       std::pair{core::class_id::kPak, textArchive()}}) {
    f.expected.push_back({f.data.size(), classId, bytes.size()});
    append(f.data, bytes);
    append(f.data, junk(333, static_cast<std::uint8_t>(f.data.size())));
  }
  append(f.data, resourceHeader(0x12345678));
  append(f.data, junk(77, 3));
  const Bytes tail = resourceHeader(core::class_id::kPalette);
  f.data.insert(f.data.end(), tail.begin(), tail.begin() + 7);  // its class cut off by the end
  return f;
}

TEST(ResourceScan, FindsExactlyTheEmbeddedResourcesWithTheirClaimedLengths) {
  const Fixture f = embeddedResources();
  // Block sizes that put headers across block boundaries, down to the smallest.
  for (std::size_t blockSize : {kScanBlockSize, std::size_t{8}, std::size_t{9}, std::size_t{13}, std::size_t{1000}}) {
    core::MemorySource source(f.data);
    const ResourceScan scan = scanForResources(source, {}, blockSize);
    EXPECT_EQ(scan.hits, f.expected) << "block size " << blockSize;
    EXPECT_FALSE(scan.stopped);
  }
}

TEST(ResourceScan, ABitmapClaimsItsPaletteBlockWhichIsListedToo) {
  Bytes data = junk(5, 2);
  const Bytes picture = bitmap(true);
  append(data, picture);
  core::MemorySource source(data);
  const std::vector<ResourceHit> expected{{5, core::class_id::kPlanarBitmap, picture.size()},
                                          {5 + 56 + 15, core::class_id::kPalette, 3128}};
  EXPECT_EQ(scanForResources(source).hits, expected);
}

TEST(ResourceScan, PaletteAndOtherKnownClassesClaimTheirLayouts) {
  Bytes data = junk(3, 9);
  append(data, resourceHeader(core::class_id::kPalette));
  append(data, resourceHeader(0x0055388B));  // "Mark": a known class whose layout is not
  core::MemorySource source(data);
  const ResourceScan scan = scanForResources(source);
  ASSERT_EQ(scan.hits.size(), 2u);
  EXPECT_EQ(scan.hits[0].claimedLength, std::optional<std::uint64_t>(3128));
  EXPECT_EQ(scan.hits[1].claimedLength, std::nullopt);
}

TEST(ResourceScan, StopsWhenProgressSaysSo) {
  const Fixture f = embeddedResources();
  core::MemorySource source(f.data);
  std::uint64_t lastSeen = 0;
  const ResourceScan scan = scanForResources(source, [&](std::uint64_t scanned, std::uint64_t total) {
    EXPECT_EQ(total, f.data.size());
    lastSeen = scanned;
    return scanned < 1100;
  }, 100);
  EXPECT_TRUE(scan.stopped);
  EXPECT_EQ(lastSeen, 1100u);
  ASSERT_EQ(scan.hits.size(), 1u);  // only the bitmap at 1001 was reached
  EXPECT_EQ(scan.hits[0].offset, 1001u);
}

TEST(ResourceScan, HostileCountsClaimWithoutWalkingForever) {
  // A PAK header claiming 2^32-1 entries and a mesh whose counts run far
  // past the end: lengths are computed from what the data holds.
  Bytes data = resourceHeader(core::class_id::kPak);
  for (std::uint32_t word : {0u, 0u, 0xFFFFFFFFu}) core::putU32le(data, word);
  core::MemorySource source(data);
  const auto pak = claimedLength(source, 0, core::class_id::kPak);
  ASSERT_TRUE(pak);
  EXPECT_GE(*pak, 20u);

  Bytes meshBytes = texturedMesh();
  const std::size_t vertexCountAt = 28 + 28;  // right after the section header
  meshBytes[vertexCountAt + 3] = 0x7F;       // about 2^31 vertices
  core::MemorySource meshSource(meshBytes);
  const auto length = claimedLength(meshSource, 0, core::class_id::kAMesh);
  ASSERT_TRUE(length);
  EXPECT_GT(*length, std::uint64_t{1} << 34);  // what the header claims, far past the data
}

TEST(ResourceScan, BytesToTakeStayInsideTheData) {
  struct Case {
    ResourceHit hit;
    std::uint64_t next, size, expected;
  };
  for (const Case& c : {Case{{10, core::class_id::kPalette, 3128}, 100, 5000, 3128},
                        Case{{10, core::class_id::kPalette, 3128}, 100, 1000, 990},   // cut by the end
                        Case{{10, 0x0055388B, std::nullopt}, 100, 5000, 90},          // up to the next hit
                        Case{{10, core::class_id::kPak, ~std::uint64_t{0}}, 100, 50, 40},
                        Case{{60, core::class_id::kPak, 5}, 100, 50, 0}})
    EXPECT_EQ(bytesToTake(c.hit, c.next, c.size), c.expected) << c.hit.offset << " " << c.size;
}

}  // namespace
}  // namespace zen::convert
