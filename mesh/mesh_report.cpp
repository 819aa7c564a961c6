/*
 * Builds the explorer's CR LF report from a load result. It prints the counts as the file states
 * them rather than list sizes, so a failed load still shows what was read.
 */
#include "mesh/mesh_report.h"

#include "mesh/x_text_export.h"

namespace zen::mesh {
namespace {

void line(std::string& text, std::string_view a, std::string_view b = {}) {
  text.append(a).append(b).append("\r\n");
}

}  // namespace

std::string meshReport(const MeshBody& body) {
  std::string text;
  const BlockCounts& counts = body.counts;
  // The positive test comes before the cast so that a negative count cannot become a huge size. A
  // count above the loaded records means texture loading stopped partway, as with 0x7FFFFFFF in a
  // small file.
  if (counts.textures > 0 && static_cast<std::size_t>(counts.textures) > body.mesh.textures.size()) {
    text = xTextHeaderLines();
    line(text, "Out of memory !!!");
    line(text, "}");
    return text;
  }
  line(text, "Objects:\t", "1");
  line(text, "Vertexes:\t", std::to_string(counts.vertices));
  line(text, "Polygons:\t", std::to_string(counts.polygons));
  line(text, "Texture(s) information(s):", std::to_string(counts.textures));
  // Walks the records actually loaded, numbered from 0, not the stated count.
  for (std::size_t i = 0; i < body.mesh.textures.size(); ++i) {
    const TextureInfo& info = body.mesh.textures[i];
    line(text, "Info# ", std::to_string(i));
    line(text, " a) ", info.a);
    line(text, " b) ", info.b);
    line(text, " c) ", info.c);
    line(text, " d) ", info.d);
  }
  return text;
}

}  // namespace zen::mesh
