/*
 * Writes a MeshBuilder's mesh as a `.x` file in text, binary or compressed binary form, and reads
 * a file's form from its header and unpacks compressed files. writeXFile first gathers what to
 * write in SaveParts. It then builds the body either as text, with helpers appending to one
 * string, or as a stream of little-endian tokens through Tokens in binaryBody. withHeader puts
 * "xof 0302", the four-character form and "0032" in front. The compressed form wraps the binary
 * body as a header, the unpacked size and MSZIP blocks; unpackXFile turns that back into a plain
 * file whose header names the unpacked form.
 */
#include "models/x/x_file.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "core/little_endian.h"
#include "core/output_file.h"
#include "models/x/mszip.h"

namespace zen::models {
namespace {

// Only the first four characters are compared; the terminating zero is not part of the file.
constexpr char kMagic[] = "xof ";

// Binary token ids.
enum Token : std::uint16_t {
  // Each token is a 16-bit little-endian id. Names and strings follow it with a 32-bit length and
  // their bytes; lists follow it with a 32-bit count and that many 32-bit values.
  kName = 1,
  kString = 2,
  kIntegerList = 6,
  kFloatList = 7,
  kOpenBrace = 10,
  kCloseBrace = 11,
  kSemicolon = 20,
};

// What one save writes, taken from the builder and the flags.
struct SaveParts {
  // textureCoords is set only when the builder has any, so an empty coordinate object is never
  // written; normals take the flag alone.
  bool normals, textureCoords, materials, textureNames;
  std::vector<Material> materialList;  // at least one when materials are written

  SaveParts(const MeshBuilder& b, unsigned what)
      : normals(what & save_what::kNormals),
        textureCoords((what & save_what::kTextureCoords) && !b.textureCoords().empty()),
        materials(what & save_what::kMaterials),
        textureNames(what & save_what::kTextureNames),
        materialList(b.materials()) {
    // With no materials in the builder, one white material is made so a list can still be written,
    // and faceMaterial then puts every face on index 0.
    if (materialList.empty()) {
      // The white material every face of a game mesh has.
      Material white;
      white.power = 50;
      white.specular[0] = white.specular[1] = white.specular[2] = 1;
      materialList.push_back(white);
    }
  }
  // A builder without per-face materials puts each face on material 0; otherwise f must be a face
  // index of b.
  std::uint32_t faceMaterial(const MeshBuilder& b, std::size_t f) const {
    return b.faceMaterials().empty() ? 0 : b.faceMaterials()[f];
  }
};

// A material's name as the file can hold it: a name token (a letter or
// "_", then letters, digits, "_", "-" and "."), never the word "template";
// other names are left out.
bool writableName(std::string_view name) {
  // first picks the stricter rule for the opening character: digits, "-" and "." are only allowed
  // after it.
  const auto ok = [](unsigned char c, bool first) {
    return std::isalpha(c) || c == '_' || (!first && (std::isdigit(c) || c == '-' || c == '.'));
  };
  // For example "2tone" and "a b" are refused, while "Red_1.5" passes.
  if (name.empty() || !ok(static_cast<unsigned char>(name[0]), true)) return false;
  for (char c : name)
    if (!ok(static_cast<unsigned char>(c), false)) return false;
  // The word is compared ignoring case, so "Template" is refused too.
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower != "template";
}

// ---- text form ----

// Numbers as the shortest text that reads back to the same float, with "."
// whatever the locale. A number that is not finite (which other readers would
// refuse) is written as 0.
void number(std::string& out, float value) {
  if (!std::isfinite(value)) value = 0;
  char buf[32];
  // 32 characters hold the shortest round-trip text of any float, so to_chars has room here.
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}
void number(std::string& out, std::uint64_t value) {
  // 24 characters hold any 64-bit unsigned value, which has at most 20 digits.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

// A list item's end: "," between items, ";" after the last.
const char* listEnd(std::size_t i, std::size_t n) { return i + 1 < n ? ";,\n" : ";;\n"; }

// Writes the face count, then per face its corner count and the entries of indices between its
// faceStart bounds. A triangle over 0,1,2 gives "3;0,1,2;," or ";;" when it is last. Used for
// vertex corners and normal corners alike.
void textFaces(std::string& out, const MeshBuilder& b, const std::vector<std::uint32_t>& indices, const char* indent) {
  const std::size_t faces = b.GetFaceCount();
  out += indent;
  number(out, std::uint64_t{faces});
  out += ";\n";
  for (std::size_t f = 0; f < faces; ++f) {
    out += indent;
    number(out, std::uint64_t{b.cornerCount(f)});
    out += ';';
    for (std::uint32_t c = b.faceStart()[f]; c < b.faceStart()[f + 1]; ++c) {
      if (c != b.faceStart()[f]) out += ',';
      number(out, std::uint64_t{indices[c]});
    }
    out += listEnd(f, faces);
  }
}

// A count line, then one x;y;z line per vector; an empty list writes the count 0 alone.
void textVectors(std::string& out, const std::vector<Vector3>& list, const char* indent) {
  out += indent;
  number(out, std::uint64_t{list.size()});
  out += ";\n";
  for (std::size_t i = 0; i < list.size(); ++i) {
    out += indent;
    number(out, list[i].x);
    out += ';';
    number(out, list[i].y);
    out += ';';
    number(out, list[i].z);
    out += listEnd(i, list.size());
  }
}

// Each of the n components ends with ";" and one more ";" closes the colour, so opaque red gives
// 1;0;0;1;;.
void textColor(std::string& out, const float* c, int n) {
  out += "   ";
  for (int i = 0; i < n; ++i) {
    number(out, c[i]);
    out += ';';
  }
  out += ";\n";
}

// A text for a quoted string: a quote or a line break would end it early.
std::string quotable(std::string s) {
  // Each such character becomes "_", so a"b is written as a_b.
  for (char& ch : s)
    if (ch == '"' || ch == '\n' || ch == '\r') ch = '_';
  return s;
}

std::string textBody(const MeshBuilder& b, const SaveParts& parts) {
  std::string out;
  // Only an estimate for reserve: about 40 characters per vertex and 16 per corner, plus the fixed
  // text.
  out.reserve(b.GetVertexCount() * 40 + b.cornerVertices().size() * 16 + 256);
  // The Header object's three values are the same integers binaryBody writes for it.
  out += "\nHeader {\n 1;\n 0;\n 1;\n}\n\nMesh {\n";
  textVectors(out, b.vertices(), " ");
  textFaces(out, b, b.cornerVertices(), " ");
  if (parts.normals) {
    out += "\n MeshNormals {\n";
    textVectors(out, b.normals(), "  ");
    textFaces(out, b, b.cornerNormals(), "  ");
    out += " }\n";
  }
  if (parts.textureCoords) {
    out += "\n MeshTextureCoords {\n  ";
    const auto& uv = b.textureCoords();
    number(out, std::uint64_t{uv.size()});
    out += ";\n";
    for (std::size_t i = 0; i < uv.size(); ++i) {
      out += "  ";
      number(out, uv[i].u);
      out += ';';
      number(out, uv[i].v);
      out += listEnd(i, uv.size());
    }
    out += " }\n";
  }
  // Colours are written whenever the builder holds any, with no flag in what, and each entry is
  // given its own position in the list as its vertex index.
  if (!b.vertexColors().empty()) {
    const auto& colors = b.vertexColors();
    out += "\n MeshVertexColors {\n  ";
    number(out, std::uint64_t{colors.size()});
    out += ";\n";
    for (std::size_t i = 0; i < colors.size(); ++i) {
      out += "  ";
      number(out, std::uint64_t{i});
      out += ';';
      for (float c : {colors[i].r, colors[i].g, colors[i].b, colors[i].a}) {
        number(out, c);
        out += ';';
      }
      out += i + 1 < colors.size() ? ";,\n" : ";;\n";
    }
    out += " }\n";
  }
  if (parts.materials) {
    out += "\n MeshMaterialList {\n  ";
    number(out, std::uint64_t{parts.materialList.size()});
    out += ";\n  ";
    // Per-face material indices are separated by "," with a single ";" after the last, not
    // listEnd's ";;".
    const std::size_t faces = b.GetFaceCount();
    number(out, std::uint64_t{faces});
    out += ";\n";
    for (std::size_t f = 0; f < faces; ++f) {
      out += "  ";
      number(out, std::uint64_t{parts.faceMaterial(b, f)});
      out += f + 1 < faces ? ",\n" : ";\n";
    }
    for (const Material& m : parts.materialList) {
      // A name that writableName refuses is dropped, and the material is written without one.
      out += writableName(m.name) ? "  Material " + m.name + " {\n" : std::string("  Material {\n");
      textColor(out, m.faceColor, 4);
      out += "   ";
      number(out, m.power);
      out += ";\n";
      textColor(out, m.specular, 3);
      textColor(out, m.emissive, 3);
      // Written only when the flag is set and the material has a file name; quotable keeps the
      // name from ending the quoted string early.
      if (parts.textureNames && !m.textureFile.empty())
        out += "   TextureFilename {\n    \"" + quotable(m.textureFile) + "\";\n   }\n";
      out += "  }\n";
    }
    out += " }\n";
  }
  out += "}\n";
  return out;
}

// ---- binary form ----

class Tokens {
 public:
  // Every value is appended little-endian through core's put helpers to one growing buffer.
  void token(Token t) { core::putU16le(m_out, t); }
  void name(std::string_view s) {
    token(kName);
    core::putU32le(m_out, static_cast<std::uint32_t>(s.size()));
    m_out.insert(m_out.end(), s.begin(), s.end());
  }
  // The string token is followed by a semicolon token, as the TextureFilename object below uses
  // it.
  void string(std::string_view s) {
    token(kString);
    core::putU32le(m_out, static_cast<std::uint32_t>(s.size()));
    m_out.insert(m_out.end(), s.begin(), s.end());
    token(kSemicolon);
  }
  // Each call writes one list token with its own count, so even a single integer carries the list
  // header.
  void integers(const std::vector<std::uint32_t>& list) {
    token(kIntegerList);
    core::putU32le(m_out, static_cast<std::uint32_t>(list.size()));
    for (std::uint32_t v : list) core::putU32le(m_out, v);
  }
  void floats(const std::vector<float>& list) {
    token(kFloatList);
    core::putU32le(m_out, static_cast<std::uint32_t>(list.size()));
    for (float v : list) {
      // Non-finite floats become 0, as in the text form; memcpy copies the float's bit pattern
      // into the integer that is written.
      if (!std::isfinite(v)) v = 0;
      std::uint32_t bits;
      std::memcpy(&bits, &v, 4);
      core::putU32le(m_out, bits);
    }
  }
  // An object without its own name writes only the template name before the brace.
  void open(std::string_view objectName, std::string_view ownName = {}) {
    name(objectName);
    if (!ownName.empty()) name(ownName);
    token(kOpenBrace);
  }
  void close() { token(kCloseBrace); }
  std::vector<std::uint8_t>& bytes() { return m_out; }

 private:
  std::vector<std::uint8_t> m_out;
};

std::vector<float> flatten(const std::vector<Vector3>& list) {
  std::vector<float> out;
  out.reserve(list.size() * 3);
  for (const Vector3& v : list) out.insert(out.end(), {v.x, v.y, v.z});
  return out;
}

// nFaces, then per face its corner count and indices.
std::vector<std::uint32_t> faceList(const MeshBuilder& b, const std::vector<std::uint32_t>& indices) {
  std::vector<std::uint32_t> out;
  out.reserve(1 + b.GetFaceCount() + indices.size());
  // For a quad and a triangle this gives 2, 4,0,1,2,3, 3,0,2,3: the count, then each face's corner
  // count and indices.
  out.push_back(static_cast<std::uint32_t>(b.GetFaceCount()));
  for (std::size_t f = 0; f < b.GetFaceCount(); ++f) {
    out.push_back(static_cast<std::uint32_t>(b.cornerCount(f)));
    out.insert(out.end(), indices.begin() + b.faceStart()[f], indices.begin() + b.faceStart()[f + 1]);
  }
  return out;
}

std::vector<std::uint8_t> binaryBody(const MeshBuilder& b, const SaveParts& parts) {
  Tokens t;
  t.open("Header");
  t.integers({1, 0, 1});
  t.close();
  t.open("Mesh");
  // The vertex count is its own one-item integer list, and the positions follow as one float list
  // of three per vertex.
  t.integers({static_cast<std::uint32_t>(b.GetVertexCount())});
  t.floats(flatten(b.vertices()));
  t.integers(faceList(b, b.cornerVertices()));
  if (parts.normals) {
    t.open("MeshNormals");
    t.integers({static_cast<std::uint32_t>(b.normalCount())});
    t.floats(flatten(b.normals()));
    t.integers(faceList(b, b.cornerNormals()));
    t.close();
  }
  if (parts.textureCoords) {
    t.open("MeshTextureCoords");
    t.integers({static_cast<std::uint32_t>(b.textureCoords().size())});
    std::vector<float> uv;
    uv.reserve(b.textureCoords().size() * 2);
    for (const TextureCoord& c : b.textureCoords()) uv.insert(uv.end(), {c.u, c.v});
    t.floats(uv);
    t.close();
  }
  if (!b.vertexColors().empty()) {
    t.open("MeshVertexColors");
    t.integers({static_cast<std::uint32_t>(b.vertexColors().size())});
    std::uint32_t i = 0;
    // Each colour is written as a one-item integer list holding its index, then a float list of
    // its four components.
    for (const VertexColor& c : b.vertexColors()) {
      t.integers({i++});
      t.floats({c.r, c.g, c.b, c.a});
    }
    t.close();
  }
  if (parts.materials) {
    t.open("MeshMaterialList");
    // Material count, face count, then one material index per face, all in one integer list.
    std::vector<std::uint32_t> list{static_cast<std::uint32_t>(parts.materialList.size()),
                                    static_cast<std::uint32_t>(b.GetFaceCount())};
    for (std::size_t f = 0; f < b.GetFaceCount(); ++f) list.push_back(parts.faceMaterial(b, f));
    t.integers(list);
    for (const Material& m : parts.materialList) {
      t.open("Material", writableName(m.name) ? std::string_view(m.name) : std::string_view());
      const float* c = m.faceColor;
      // Eleven floats per material: face colour 4, power, specular 3 and emissive 3, the same
      // order textBody writes them in.
      t.floats({c[0], c[1], c[2], c[3], m.power, m.specular[0], m.specular[1], m.specular[2], m.emissive[0],
                m.emissive[1], m.emissive[2]});
      if (parts.textureNames && !m.textureFile.empty()) {
        t.open("TextureFilename");
        t.string(m.textureFile);
        t.close();
      }
      t.close();
    }
    t.close();
  }
  // Closes the Mesh object opened above.
  t.close();
  // Moves the buffer out of t, which is not used afterwards.
  return std::move(t.bytes());
}

// form must be exactly four characters, such as "txt " with its trailing space, for the header to
// keep its layout.
std::vector<std::uint8_t> withHeader(const char* form, std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> out;
  out.reserve(kXHeaderSize + body.size());
  core::putBytes(out, std::string("xof 0302") + form + "0032");
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

// Checks only the magic and the four form bytes at offset 8. form is written only when one of the
// four forms matches.
bool readXForm(std::span<const std::uint8_t> file, XForm* form) {
  if (file.size() < kXHeaderSize || std::memcmp(file.data(), kMagic, 4) != 0) return false;
  const std::string_view f(reinterpret_cast<const char*>(file.data()) + 8, 4);
  if (f == "txt ") *form = XForm::Text;
  else if (f == "bin ") *form = XForm::Binary;
  else if (f == "tzip") *form = XForm::TextCompressed;
  else if (f == "bzip") *form = XForm::BinaryCompressed;
  else return false;
  return true;
}

UnpackResult unpackXFile(std::span<const std::uint8_t> compressed) {
  XForm form;
  if (!readXForm(compressed, &form) || (form != XForm::TextCompressed && form != XForm::BinaryCompressed))
    return {{}, "not a compressed .x file"};
  // The header is followed by a 32-bit little-endian size of the whole unpacked file, header
  // included.
  if (compressed.size() < kXHeaderSize + 4) return {{}, "the compressed .x file is cut short"};
  const std::size_t declared = core::readU32le(compressed.data() + kXHeaderSize);
  // Output is capped at kMaxUnpackedXSize less the header. The expected size passed is the
  // declared size less the header, or 0 when the declared size is no larger than the header.
  MszipResult blocks = mszipDecompress(compressed.subspan(kXHeaderSize + 4), kMaxUnpackedXSize - kXHeaderSize,
                                       declared > kXHeaderSize ? declared - kXHeaderSize : 0);
  if (!blocks.error.empty()) return {{}, blocks.error};
  UnpackResult result;
  result.file.reserve(kXHeaderSize + blocks.data.size());
  // The header is kept and its form field rewritten, so "tzip" becomes "txt " and "bzip" becomes
  // "bin ".
  result.file.assign(compressed.begin(), compressed.begin() + kXHeaderSize);
  std::memcpy(result.file.data() + 8, form == XForm::TextCompressed ? "txt " : "bin ", 4);
  result.file.insert(result.file.end(), blocks.data.begin(), blocks.data.end());
  return result;
}

std::vector<std::uint8_t> writeXFile(const MeshBuilder& builder, XFormat format, unsigned what) {
  const SaveParts parts(builder, what);
  if (format == XFormat::Text) {
    const std::string body = textBody(builder, parts);
    return withHeader("txt ", {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
  }
  const std::vector<std::uint8_t> body = binaryBody(builder, parts);
  if (format == XFormat::Binary) return withHeader("bin ", body);
  // The compressed form is always written as "bzip": the header with an empty body, then the size
  // of header plus binary body, which unpackXFile reads back as declared.
  std::vector<std::uint8_t> out = withHeader("bzip", {});
  core::putU32le(out, static_cast<std::uint32_t>(kXHeaderSize + body.size()));
  const std::vector<std::uint8_t> blocks = mszipCompress(body);
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

// Any std::exception from building the bytes becomes false with its message, and the file is only
// written once the whole byte image exists.
bool MeshBuilder::Save(const std::filesystem::path& path, XFormat format, unsigned what, std::string* error) const {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = writeXFile(*this, format, what);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return core::writeWholeFile(path, bytes, error);
}

}  // namespace zen::models
