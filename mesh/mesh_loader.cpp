#include "mesh/mesh_loader.h"

#include <algorithm>
#include <bit>
#include <new>

#include "core/fill_once.h"
#include "core/little_endian.h"

namespace zen::mesh {
namespace {

template <class Source>
MeshHeaders readHeaders(Source& source) {
  MeshHeaders headers;
  auto readInto = [](ForwardReader reader, auto& fields) {
    const bool whole = reader.bytesLeft() >= kHeaderSize;
    for (auto& field : fields) field = reader.readU32();
    return whole;
  };
  headers.headerRead = readInto(ForwardReader(source, 0), headers.header);
  if (headers.headerRead) headers.sectionRead = readInto(ForwardReader(source, headers.sectionOffset()), headers.section);
  return headers;
}

float f32(const std::uint8_t* p) { return std::bit_cast<float>(core::readU32le(p)); }
std::int16_t i16(const std::uint8_t* p) { return static_cast<std::int16_t>(core::readU16le(p)); }

Vertex decodeVertex(const std::uint8_t* p) { return {f32(p), f32(p + 4), f32(p + 8), core::readU32le(p + 12)}; }
Polygon decodePolygon(const std::uint8_t* p) { return {{i16(p), i16(p + 2), i16(p + 4)}, i16(p + 6)}; }
ShortTriple decodeShortTriple(const std::uint8_t* p) {
  return {core::readU16le(p), core::readU16le(p + 2), core::readU16le(p + 4)};
}
Normal decodeNormal(const std::uint8_t* p) { return {f32(p), f32(p + 4), f32(p + 8)}; }
LongTriple decodeLongTriple(const std::uint8_t* p) {
  return {core::readU32le(p), core::readU32le(p + 4), core::readU32le(p + 8)};
}
Record24 decodeRecord24(const std::uint8_t* p) {
  Record24 record;
  std::copy(p, p + record.size(), record.begin());
  return record;
}

// One load: the reader, the zero-fill allowance left, and the failure text.
class BodyLoader {
 public:
  BodyLoader(ForwardReader& in, std::uint64_t zeroFillLimit) : m_in(in), m_zeroFillLeft(zeroFillLimit) {}

  // Reads a count and that many fixed-length records into `records`.
  template <class Record, std::size_t Size>
  bool block(std::int32_t& count, std::vector<Record>& records, Record (*decode)(const std::uint8_t*),
             const char* what) {
    count = m_in.readI32();
    if (!countUsable(count, what)) return false;
    if (!spendBeyondEnd(static_cast<std::uint64_t>(count) * Size)) return tooLarge(count, what);
    try {
      records.reserve(static_cast<std::size_t>(count));
      core::adviseFillOnce(records.data(), records.capacity() * sizeof(Record));
    } catch (const std::bad_alloc&) {
      return fail(std::string("out of memory for ") + std::to_string(count) + " " + what + " records");
    }
    // Whole records are decoded where they lie in the reader's window; one
    // that straddles two windows is copied out. Past the end, records are zero.
    for (std::size_t left = static_cast<std::size_t>(count); left > 0;) {
      const std::span<const std::uint8_t> window = m_in.window();
      if (window.empty()) {
        records.resize(records.size() + left);
        break;
      }
      const std::size_t whole = std::min(left, window.size() / Size);
      for (std::size_t i = 0; i < whole; ++i) records.push_back(decode(window.data() + i * Size));
      m_in.consume(whole * Size);
      left -= whole;
      if (whole == 0) {
        std::uint8_t bytes[Size];
        m_in.read(bytes, Size);
        records.push_back(decode(bytes));
        --left;
      }
    }
    return true;
  }

  // Reads the texture information count and records; records are added as
  // they are read, so a failure keeps those before it.
  bool textures(std::int32_t& count, std::vector<TextureInfo>& records) {
    count = m_in.readI32();
    if (!countUsable(count, "texture information")) return false;
    // A record takes at least kMinTextureInfoSize bytes, so all but
    // bytesLeft / kMinTextureInfoSize + 1 of them lie wholly beyond the end.
    const std::uint64_t inFile = m_in.bytesLeft() / kMinTextureInfoSize + 1;
    if (static_cast<std::uint64_t>(count) > inFile + m_zeroFillLeft / sizeof(TextureInfo))
      return tooLarge(count, "texture information");
    for (std::int32_t i = 0; i < count; ++i) {
      // A record wholly beyond the end is all zeros, but still costs memory.
      if (m_in.bytesLeft() == 0 && !spend(sizeof(TextureInfo))) return tooLarge(count, "texture information");
      TextureInfo info;
      info.lead = m_in.readI32();
      for (std::string* text : {&info.a, &info.b, &info.c, &info.d})
        if (!countedString(*text)) return false;
      m_in.read(info.tail.data(), info.tail.size());
      try {
        records.push_back(std::move(info));
      } catch (const std::bad_alloc&) {
        return fail("out of memory for texture information records");
      }
    }
    return true;
  }

  std::uint32_t u32() { return m_in.readU32(); }
  const std::string& failure() const { return m_failure; }

 private:
  // An i32 length, then that many bytes, one character each; <= 0 is empty.
  bool countedString(std::string& text) {
    const std::int32_t length = m_in.readI32();
    if (length <= 0) return true;
    if (!spendBeyondEnd(static_cast<std::uint64_t>(length)))
      return fail("a texture text of " + std::to_string(length) + " bytes goes beyond the end of the file");
    try {
      text.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
      return fail("out of memory for a texture text of " + std::to_string(length) + " bytes");
    }
    m_in.read(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    return true;
  }

  bool countUsable(std::int32_t count, const char* what) {
    if (count >= 0) return true;
    return fail(std::string("negative ") + what + " count (" + std::to_string(count) + ")");
  }

  // Charges the part of `bytes` that lies beyond the end of the file.
  bool spendBeyondEnd(std::uint64_t bytes) {
    const std::uint64_t left = m_in.bytesLeft();
    return bytes <= left || spend(bytes - left);
  }
  bool spend(std::uint64_t bytes) {
    if (bytes > m_zeroFillLeft) return false;
    m_zeroFillLeft -= bytes;
    return true;
  }

  bool tooLarge(std::int32_t count, const char* what) {
    return fail(std::string(what) + " count " + std::to_string(count) + " goes far beyond the end of the file");
  }
  bool fail(std::string why) {
    m_failure = std::move(why);
    return false;
  }

  ForwardReader& m_in;
  std::uint64_t m_zeroFillLeft;
  std::string m_failure;
};

}  // namespace

MeshHeaders readMeshHeaders(std::istream& in) { return readHeaders(in); }
MeshHeaders readMeshHeaders(std::span<const std::uint8_t> file) { return readHeaders(file); }

MeshBody loadMeshBody(ForwardReader& in, MeshKind kind, const LoadOptions& options) {
  MeshBody body;
  Mesh& mesh = body.mesh;
  BlockCounts& counts = body.counts;
  mesh.kind = kind;
  BodyLoader load(in, options.zeroFillLimit);
  auto steps = [&] {
    if (!load.block<Vertex, kVertexSize>(counts.vertices, mesh.vertices, decodeVertex, "vertex")) return false;
    if (!load.block<Polygon, kPolygonSize>(counts.polygons, mesh.polygons, decodePolygon, "polygon")) return false;
    if (!load.block<ShortTriple, kShortTripleSize>(counts.shortTriples, mesh.shortTriples, decodeShortTriple,
                                                   "short triple"))
      return false;
    mesh.gap1 = load.u32();  // not interpreted; kept so the mesh writes back unchanged
    if (!load.block<Normal, kNormalSize>(counts.normals, mesh.normals, decodeNormal, "normal")) return false;
    if (!load.block<LongTriple, kLongTripleSize>(counts.longTriples, mesh.longTriples, decodeLongTriple,
                                                 "long triple"))
      return false;
    mesh.gap2 = load.u32();
    if (!load.block<Record24, kRecord24Size>(counts.records24, mesh.records24, decodeRecord24, "24-byte record"))
      return false;
    // Nothing after the texture information block is read.
    return load.textures(counts.textures, mesh.textures);
  };
  body.loaded = steps();
  body.failure = load.failure();
  return body;
}

MeshBody loadMeshBody(std::span<const std::uint8_t> file, const MeshHeaders& headers, const LoadOptions& options) {
  ForwardReader in(file, std::uint64_t{headers.sectionOffset()} + kHeaderSize);
  return loadMeshBody(in, headers.kind(), options);
}

}  // namespace zen::mesh
