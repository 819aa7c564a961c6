// Any bytes as the viewer's own readers see them: a .x header and the
// compressed forms' MSZIP blocks, and the model reader's answer (the builder
// message); a builder that decodes then gets its normals, box and every
// saved form.
//
// Assimp itself runs in the model reader's helper process, whose failures the
// viewer turns into errors (see viewer/model_import.h); fuzzing it here would
// report its crashes from inside that process as this target's own.

#include <string>

#include "viewer/builder_message.h"
#include "viewer/x_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zen::viewer;
  const std::span<const std::uint8_t> bytes(data, size);
  XForm form;
  if (readXForm(bytes, &form)) {
    (void)unpackXFile(bytes);
    return 0;
  }
  MeshBuilder builder;
  std::string error;
  if (readBuilderMessage(bytes, builder, &error)) {
    builder.GenerateNormals(0.785f, true);
    (void)builder.GetBox();
    for (XFormat format : {XFormat::Text, XFormat::Binary, XFormat::Compressed}) (void)writeXFile(builder, format, save_what::kAll);
  }
  return 0;
}
