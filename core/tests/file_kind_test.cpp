#include "core/file_kind.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/little_endian.h"

namespace zen::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(std::string_view t) { return {t.begin(), t.end()}; }

// A sound effect's header: signature, mono, unused bytes, `rate`.
Bytes soundHead(std::uint32_t rate) {
  Bytes bytes;
  putU32le(bytes, kSoundEffectSignature);
  for (std::uint8_t b : {1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) bytes.push_back(b);
  putU32le(bytes, rate);
  return bytes;
}

Bytes withoutLast(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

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
      {soundHead(22050), "boom.sfx", FileKind::Sound, ExportForm::Wav, false},
      {soundHead(96000), "", FileKind::Sound, ExportForm::Wav, false},
      // The header wins over a name that says otherwise...
      {head(kResourceMagic, class_id::kMesh), "disguised.x", FileKind::Mesh, ExportForm::Models, true},
      {head(kResourceMagic, 0x049B2991), "intro.x", FileKind::Other, ExportForm::Copy, false},
      {head(kResourceMagic, class_id::kMesh), "", FileKind::Mesh, ExportForm::Models, true},
      // ...and so does a `.x` model's "xof ", in any case of the name or none...
      {text("xof 0302txt 0032"), "ship.X", FileKind::XModel, ExportForm::Copy, true},
      {text("xof 0303bzip0032"), "dir.x/ship", FileKind::XModel, ExportForm::Copy, true},
      {text("xof "), "ship.xx", FileKind::XModel, ExportForm::Copy, true},
      // ...while the name decides only when nothing of the file is known.
      {{}, "ship.x", FileKind::XModel, ExportForm::Copy, true},
      {{}, "dir.x/ship", FileKind::Other, ExportForm::Copy, false},
      // Text is no game file and no model, whatever it starts with or is called.
      {text("read me first, then play"), "readme.x", FileKind::Other, ExportForm::Copy, false},
      {text("2Tv\x98 is what a sound effect starts with"), "notes.sfx", FileKind::Other, ExportForm::Copy, false},
      {text("qn"), "rock.msh", FileKind::Other, ExportForm::Copy, false},
      // A sound effect's header cut short, or with a rate no effect has.
      {withoutLast(soundHead(22050)), "short.sfx", FileKind::Other, ExportForm::Copy, false},
      {soundHead(0x12345678), "odd.sfx", FileKind::Other, ExportForm::Copy, false},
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
