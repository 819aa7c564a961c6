// Any bytes as the viewer's own readers see them: a .x model in any form
// (header, the compressed forms' MSZIP blocks, the text and binary objects,
// the meshes in them), and the model reader's answer (the builder message);
// a builder that decodes then gets its normals, box and every saved form,
// and its animation, if it has one, is posed at its start, middle and past
// its end.
//
// Assimp, which reads the other model formats, runs in the model reader's helper process, whose failures the
// viewer turns into errors (see viewer/model_import.h); fuzzing it here would
// report its crashes from inside that process as this target's own.

#include <string>

#include "models/exchange/builder_message.h"
#include "models/model_pose.h"
#include "models/x/x_file.h"
#include "models/x/x_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zen::models;
  const std::span<const std::uint8_t> bytes(data, size);
  XForm form;
  MeshBuilder builder;
  std::string error;
  if (readXForm(bytes, &form) ? readXModel(bytes, builder, &error) : readBuilderMessage(bytes, builder, &error)) {
    builder.GenerateNormals(0.785f, true);
    (void)builder.GetBox();
    for (XFormat format : {XFormat::Text, XFormat::Binary, XFormat::Compressed}) (void)writeXFile(builder, format, save_what::kAll);
    if (builder.animation()) {
      ModelPose pose(builder, 0.5f);
      const double length = builder.animation()->length();
      for (double ticks : {0.0, length / 2, length + 0.5}) pose.setTime(ticks);
    }
  }
  return 0;
}
