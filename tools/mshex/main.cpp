// mshex: converts a game mesh to DirectX .x text, or prints its report.
//   mshex FILE      writes FILE.x (the extension is kept: rock.msh gives rock.msh.x)
//   mshex -i FILE   prints the mesh report
// Success prints nothing else and exits 0 (an export that had to write
// coordinates that are no numbers, nan or inf, as 0 says how many on standard
// error); any failure prints one line naming the file and the reason on
// standard error and exits 1. Texture texts in the report are printed with
// control characters escaped.

#include <cstdio>
#include <string>
#include <string_view>

#include "core/printable_text.h"
#include "core/standard_options.h"
#include "mesh/mesh_file_reader.h"
#include "mesh/mesh_report.h"
#include "mesh/x_text_export.h"

namespace {

constexpr std::string_view kUsage =
    "mshex: converts a game mesh (.msh, .amh) to DirectX .x text\n"
    "usage: mshex FILE       writes the mesh as FILE.x\n"
    "       mshex -i FILE    prints the mesh report\n";

int fail(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "mshex: %s: %s\n", file.c_str(), reason.c_str());
  return 1;
}

// The report of `body` with its texture texts printable: the counts and the
// texture records are all a report shows.
std::string printableReport(const zen::mesh::MeshBody& body) {
  zen::mesh::MeshBody shown;
  shown.counts = body.counts;
  shown.loaded = body.loaded;
  shown.mesh.textures = body.mesh.textures;
  for (auto& info : shown.mesh.textures)
    for (std::string* text : {&info.a, &info.b, &info.c, &info.d}) *text = zen::core::printableText(*text);
  return zen::mesh::meshReport(shown);
}

}  // namespace

int main(int argc, char** argv) {
  if (zen::core::answerStandardOption(argc, argv, "mshex", kUsage)) return 0;
  const bool report = argc == 3 && std::string_view(argv[1]) == "-i";
  const bool convert = argc == 2 && argv[1][0] != '-';
  if (!report && !convert) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return 1;
  }
  const std::string file = argv[argc - 1];

  zen::mesh::MeshFileReader reader;
  if (!reader.open(file)) return fail(file, reader.problem());
  const zen::mesh::MeshBody body = reader.loadBody();

  if (report) {
    // The report shows how far a failed load got, as the explorer does.
    const std::string text = printableReport(body);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) return fail(file, "cannot write the report to standard output");
  }
  if (!body.loaded) return fail(file, "cannot load the mesh: " + body.failure);
  if (report) return 0;

  const std::string output = file + ".x";
  std::size_t replaced = 0;
  const std::string problem = zen::mesh::saveXText(body.mesh, output, &replaced);
  if (!problem.empty()) return fail(output, problem);
  if (replaced)
    std::fprintf(stderr, "mshex: %s: %zu coordinates that were no numbers (nan or inf) written as 0\n", output.c_str(),
                 replaced);
  return 0;
}
