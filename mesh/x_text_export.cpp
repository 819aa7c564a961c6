#include "mesh/x_text_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>

#include "core/output_file.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_number.h"

namespace zen::mesh {
namespace {

constexpr std::string_view kHeaderLines = "xof 0302txt 0032\r\nHeader {\r\n 1;\r\n 0;\r\n 1;\r\n}\r\n";
constexpr std::string_view kMaterialLines =
    "Material {\r\n 1.0;1.0;1.0;1.0;;\r\n 50.0;\r\n 1.0;1.0;1.0;;\r\n 0.0;0.0;0.0;;\r\n }\r\n";

// Where the text goes, in large pieces.
using TextSink = std::function<void(std::string_view)>;

// Text gathered in a fixed buffer and handed to the sink in large pieces.
class ChunkedText {
 public:
  explicit ChunkedText(TextSink out) : m_out(std::move(out)) {}
  ~ChunkedText() { flush(); }

  // Room for a line of at most kMaxLine bytes; finish it with commit().
  char* room() {
    if (sizeof m_buffer - m_used < kMaxLine) flush();
    return m_buffer + m_used;
  }
  void commit(char* end) { m_used = static_cast<std::size_t>(end - m_buffer); }
  void text(std::string_view s) {
    while (!s.empty()) {
      char* p = room();
      const std::size_t take = std::min(s.size(), kMaxLine);
      commit(std::copy_n(s.data(), take, p));
      s.remove_prefix(take);
    }
  }
  void flush() {
    if (m_used) m_out(std::string_view(m_buffer, m_used));
    m_used = 0;
  }

  static constexpr std::size_t kMaxLine = 128;

 private:
  TextSink m_out;
  char m_buffer[1 << 16];
  std::size_t m_used = 0;
};

char* put(char* p, std::string_view s) { return std::copy(s.begin(), s.end(), p); }

// Counts are plain decimal.
char* putInteger(char* p, long long value) { return std::to_chars(p, p + 24, value).ptr; }

// Polygon indices go through the number text of the export, but the general
// form of a float holding an i16 is its plain integer text, so no float is
// needed. There are millions of them: the texts of 0..32767 are made once
// (up to 5 characters, the length in byte 7).
class IndexTexts {
 public:
  IndexTexts() {
    for (int i = 0; i < kCount; ++i) m_text[i][7] = static_cast<char>(putInteger(m_text[i], i) - m_text[i]);
  }
  char* put(char* p, std::int16_t index) const {
    if (index < 0) return putInteger(p, index);
    const char* text = m_text[index];
    std::copy_n(text, 8, p);  // fixed length copy: lines have room to spare
    return p + text[7];
  }

 private:
  static constexpr int kCount = kMaxVertices;
  char m_text[kCount][8] = {};
};

// A coordinate as the export writes it: 0 for nan and inf, counted.
class Coordinates {
 public:
  char* put(char* p, float value) {
    if (!std::isfinite(value)) {
      ++m_replaced;
      value = 0.0f;
    }
    return writeMeshNumber(p, value);
  }
  std::size_t replaced() const { return m_replaced; }

 private:
  std::size_t m_replaced = 0;
};

std::size_t writeXTextTo(const Mesh& mesh, TextSink out) {
  ChunkedText text(std::move(out));
  Coordinates coordinates;
  text.text(kHeaderLines);
  text.text("\r\nMesh  {\r\n");

  const std::size_t vertexCount = mesh.vertices.size();
  char* p = text.room();
  text.commit(put(putInteger(p, static_cast<long long>(vertexCount)), ";\r\n"));
  for (std::size_t k = 0; k < vertexCount; ++k) {
    const Vertex& v = mesh.vertices[k];
    p = text.room();
    p = coordinates.put(p, v.x);
    *p++ = ';';
    p = coordinates.put(p, v.y);
    *p++ = ';';
    p = coordinates.put(p, v.z);
    text.commit(put(p, k + 1 < vertexCount ? ";,\r\n" : ";;\r\n"));
  }

  const std::size_t polygonCount = mesh.polygons.size();
  static const IndexTexts indexTexts;
  p = text.room();
  text.commit(put(putInteger(put(p, "\r\n"), static_cast<long long>(polygonCount)), ";\r\n"));
  for (std::size_t j = 0; j < polygonCount; ++j) {
    const Polygon& polygon = mesh.polygons[j];
    p = put(text.room(), "3;");
    p = indexTexts.put(p, polygon.index[0]);
    *p++ = ',';
    p = indexTexts.put(p, polygon.index[1]);
    *p++ = ',';
    p = indexTexts.put(p, polygon.index[2]);
    text.commit(put(p, j + 1 < polygonCount ? ";,\r\n" : ";;\r\n"));
  }

  // One material for all: P - 1 lines "  0,", then "  0;" (also when P is 0).
  text.text("MeshMaterialList {\r\n  1;\r\n");
  p = put(text.room(), " ");
  text.commit(put(putInteger(p, static_cast<long long>(polygonCount)), ";\r\n"));
  for (std::size_t j = 1; j < polygonCount; ++j) text.commit(put(text.room(), "  0,\r\n"));
  text.text("  0;\r\n");
  text.text(kMaterialLines);
  text.text("\r\n}\r\n}\r\n");
  return coordinates.replaced();
}

}  // namespace

std::string xTextHeaderLines() { return std::string(kHeaderLines); }

std::size_t writeXText(const Mesh& mesh, std::ostream& out) {
  return writeXTextTo(mesh, [&out](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
}

std::string xText(const Mesh& mesh) {
  std::string text;
  writeXTextTo(mesh, [&text](std::string_view piece) { text += piece; });
  return text;
}

std::string saveXText(const Mesh& mesh, const std::filesystem::path& path) { return saveXText(mesh, path, nullptr); }

std::string saveXText(const Mesh& mesh, const std::filesystem::path& path, std::size_t* replacedCoordinates) {
  core::OutputFile out(path);
  if (!out.isOpen()) return "cannot create the file: " + out.errorText();
  const std::size_t replaced = writeXTextTo(mesh, [&out](std::string_view piece) { out.write(piece); });
  if (replacedCoordinates) *replacedCoordinates = replaced;
  if (!out.commit()) return "cannot write the file: " + out.errorText();
  return {};
}

}  // namespace zen::mesh
