#include "core/file_kind.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/little_endian.h"

namespace zen::core {
namespace {

std::vector<std::uint8_t> head(std::uint32_t first, std::uint32_t second) {
  std::vector<std::uint8_t> bytes;
  putU32le(bytes, first);
  putU32le(bytes, second);
  return bytes;
}

TEST(FileKind, TheHeaderDecidesAndOnlyAHeaderlessFileIsJudgedByItsName) {
  const struct {
    std::vector<std::uint8_t> head;
    const char* name;
    FileKind kind;
    ExportForm form;
    bool in3d;
  } cases[] = {
      {head(kResourceMagic, class_id::kPlanarBitmap), "valley.btm", FileKind::Picture, ExportForm::Png, false},
      {head(kResourceMagic, class_id::kPalette), "game.plt", FileKind::Palette, ExportForm::Palette, false},
      {head(kResourceMagic, class_id::kMesh), "rock.msh", FileKind::Mesh, ExportForm::Models, true},
      {head(kResourceMagic, class_id::kAMesh), "bird.amh", FileKind::AnimatedMesh, ExportForm::Models, true},
      {head(kResourceMagic, class_id::kPak), "world.pak", FileKind::Archive, ExportForm::Folder, false},
      {head(kSoundEffectSignature, 0), "boom.sfx", FileKind::Sound, ExportForm::Wav, false},
      // The header wins over a name that says otherwise...
      {head(kResourceMagic, class_id::kMesh), "disguised.x", FileKind::Mesh, ExportForm::Models, true},
      {head(kResourceMagic, 0x049B2991), "intro.x", FileKind::Other, ExportForm::Copy, false},
      {head(kResourceMagic, class_id::kMesh), "", FileKind::Mesh, ExportForm::Models, true},
      // ...and `.x`, which has no header of ours, goes by its name in either case.
      {{'x', 'o', 'f', ' ', '0', '3', '0', '2'}, "ship.X", FileKind::XModel, ExportForm::Copy, true},
      {{'x', 'o', 'f', ' '}, "dir.x/ship", FileKind::Other, ExportForm::Copy, false},
      {{'x', 'o', 'f', ' '}, "ship.xx", FileKind::Other, ExportForm::Copy, false},
      // Too short for a header, or another magic: nothing of ours.
      {{0xF1, 0x6E, 0, 0, 0x98, 0x3C}, "short.msh", FileKind::Other, ExportForm::Copy, false},
      {head(kResourceMagic + 1, class_id::kMesh), "rock.msh", FileKind::Other, ExportForm::Copy, false},
      {{}, "empty", FileKind::Other, ExportForm::Copy, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileClassification got = classifyFile(c.head, c.name);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.exportForm(), c.form);
    EXPECT_EQ(got.previewsIn3d(), c.in3d);
  }
}

TEST(FileKind, AResourceNamesItsRowOfTheClassTableKnownOrNot) {
  const FileClassification mesh = classifyFile(head(kResourceMagic, class_id::kAMesh), "bird.amh");
  ASSERT_NE(mesh.resourceClass, nullptr);
  EXPECT_EQ(mesh.resourceClass->extension, "amh");
  EXPECT_TRUE(mesh.isGameMesh());
  const FileClassification sequence = classifyFile(head(kResourceMagic, 0x049B2991), "intro.seq");
  ASSERT_NE(sequence.resourceClass, nullptr);
  EXPECT_EQ(sequence.resourceClass->name, "Sequence");
  EXPECT_EQ(classifyFile(head(kResourceMagic, 0x12345678), "odd.res").resourceClass, nullptr);
}

}  // namespace
}  // namespace zen::core
