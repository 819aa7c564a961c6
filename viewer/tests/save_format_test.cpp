#include "viewer/save_format.h"

#include <gtest/gtest.h>

namespace zen::viewer {
namespace {

constexpr int kXText = 1, kXBinary = 2, kXCompressed = 3, kGltf = 4, kObj = 5;

TEST(SaveFormat, TheNamesExtensionChoosesOverTheFilter) {
  const struct {
    const char* name;
    int filter;
    SaveFormat format;
  } cases[] = {
      // The filter decides for a name without a model extension.
      {"/m/knot", kXText, SaveFormat::XText},
      {"/m/knot", kXCompressed, SaveFormat::XCompressed},
      {"/m/knot", kGltf, SaveFormat::GltfBinary},
      {"/m/knot", kObj, SaveFormat::WavefrontObj},
      {"/m/knot.bak", kXBinary, SaveFormat::XBinary},
      {"/m/.glb", kXText, SaveFormat::XText},         // a hidden name, not an extension
      {"/m/out.glb/knot", kObj, SaveFormat::WavefrontObj},  // a folder's extension is not the file's
      {"/m/knot", 0, SaveFormat::XText},              // no filter chosen
      // A name ending in another format's extension gets that format.
      {"/m/knot_out.glb", kXText, SaveFormat::GltfBinary},
      {"/m/knot_out.GLB", kXBinary, SaveFormat::GltfBinary},
      {"/m/knot_out.obj", kXCompressed, SaveFormat::WavefrontObj},
      {"/m/knot_out.obj", kGltf, SaveFormat::WavefrontObj},
      {"/m/knot_out.glb", kObj, SaveFormat::GltfBinary},
      {"/m/knot.x.obj", kXText, SaveFormat::WavefrontObj},
      // An .x name keeps the .x form the filter names, or is text.
      {"/m/knot.x", kXBinary, SaveFormat::XBinary},
      {"/m/knot.X", kXCompressed, SaveFormat::XCompressed},
      {"/m/knot.x", kGltf, SaveFormat::XText},
      {"/m/knot.x", kObj, SaveFormat::XText},
  };
  for (const auto& c : cases) {
    const SaveChoice choice = chooseSaveFormat(c.name, c.filter);
    EXPECT_EQ(choice.format, c.format) << c.name << " with filter " << c.filter;
    EXPECT_EQ(choice.refusal, "") << c.name;
  }
}

TEST(SaveFormat, ANameOfAFormatNotWrittenIsRefused) {
  for (const char* name : {"/m/knot.gltf", "/m/knot.msh", "/m/knot.AMH", "/m/knot.ply", "/m/knot.stl", "/m/knot.3ds"})
    for (int filter : {kXText, kGltf, kObj}) {
      const SaveChoice choice = chooseSaveFormat(name, filter);
      EXPECT_NE(choice.refusal, "") << name << " with filter " << filter;
    }
  EXPECT_EQ(chooseSaveFormat("/m/knot.gltf", kXText).refusal, "glTF is written as a binary file only: name it .glb");
  EXPECT_EQ(chooseSaveFormat("/m/knot.STL", kXText).refusal, ".stl files are read but not written here: name it .x, .glb or .obj");
}

}  // namespace
}  // namespace zen::viewer
