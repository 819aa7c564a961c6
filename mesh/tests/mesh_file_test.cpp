/*
 * Drives CMeshFile through a harness with a scripted file dialog, message boxes and report pane.
 * It checks the report and .x export of fixture meshes against stored texts, the save dialog's
 * settings and the overwrite question, and how broken, truncated, mixed or non-mesh files are
 * refused or reported. Failure cases patch one field of bytes from writeMesh, using countOffsets
 * to find each block count, so each differs from a loadable sample in one place.
 */
#include "mesh/mesh_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "mesh/mesh_writer.h"
#include "mesh/tests/mesh_samples.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/temp_dir.h"

namespace zen::mesh {
namespace {

namespace fs = std::filesystem;
using testing::countOffsets;
using testing::patchU32;
using testsupport::Bytes;
using testsupport::readText;
using testsupport::TempDir;
using testsupport::writeFile;
using testsupport::writeText;

// A handler with scripted ports and a folder for exports.
struct Explorer {
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  testsupport::MemoryReportPane report;
  // The handler holds pointers to the three ports; declaring them first means they are built
  // before it and destroyed after it.
  CMeshFile mesh{core::HandlerServices{&dialog, &messages, &report}};
  TempDir out;

  bool open(const fs::path& path) { return mesh.Initialize(path.string(), nullptr, nullptr); }
};

TEST(MeshFile, ReportsAndExportsTheCube) {
  Explorer e;
  // Set before SaveAs and checked below, showing the handler leaves a preset dialog title as it
  // was.
  e.dialog.settings.title = "Earlier title";
  ASSERT_TRUE(e.open(testsupport::fixture("game/cube.msh")));
  EXPECT_EQ(e.mesh.Information(), "Mesh File");
  EXPECT_EQ(e.mesh.Width(), -1);
  EXPECT_EQ(e.mesh.Height(), -1);

  // Show returns false yet still writes the report into the pane.
  EXPECT_FALSE(e.mesh.Show(nullptr));
  EXPECT_EQ(e.report.text(), readText(testsupport::fixture("game/cube.msh.report.txt")));

  e.dialog.choose((e.out / "cube.x").string());
  EXPECT_FALSE(e.mesh.SaveAs());
  EXPECT_EQ(readText(e.out / "cube.x"), readText(testsupport::fixture("game/cube.x")));
  ASSERT_EQ(e.dialog.shown.size(), 1u);
  const core::FileDialogSettings& s = e.dialog.shown[0];
  EXPECT_EQ(s.filter, "Direct X Model (*.x)|*.x");
  EXPECT_EQ(s.filterIndex, 1);
  EXPECT_EQ(s.fileName, "cube.msh");
  EXPECT_EQ(s.defaultExtension, "");
  // Only the path-must-exist flag is set, so replacing a file is asked by the handler's own
  // question, which is empty here because cube.x is new.
  EXPECT_EQ(s.flags, core::dialog_flag::kPathMustExist);
  EXPECT_EQ(s.title, "Earlier title");
  EXPECT_TRUE(e.messages.questions.empty());
}

TEST(MeshFile, CancelNoAndYesAtTheSaveDialog) {
  Explorer e;
  ASSERT_TRUE(e.open(testsupport::fixture("game/cube.msh")));
  const fs::path target = e.out / "model.x";

  // A cancelled dialog writes nothing and asks nothing.
  e.dialog.cancel();
  EXPECT_FALSE(e.mesh.SaveAs());
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(e.messages.questions.empty());

  writeText(target, "old");
  e.dialog.choose(target.string());
  // Answering no to the replace question leaves the existing "old" text in place.
  e.messages.answers = {false};
  e.mesh.SaveAs();
  EXPECT_EQ(readText(target), "old");

  e.dialog.choose(target.string());
  e.messages.answers = {true};
  e.mesh.SaveAs();
  EXPECT_EQ(readText(target), readText(testsupport::fixture("game/cube.x")));
  // One question for each save onto the existing target, the path and prompt joined by CR LF.
  EXPECT_EQ(e.messages.questions,
            std::vector<std::string>(2, target.string() + " already exist.\r\nDo you want to replace it?"));
  // Only the target remains in the folder, so the replacing save leaves no other files behind.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(e.out.path()), {}), std::vector<fs::path>{target});
}

TEST(MeshFile, AMeshThatDoesNotLoadIsReportedAsFarAsReadAndNotExported) {
  TempDir dir;
  const Mesh sample = testing::sampleMesh();
  Bytes bytes = writeMesh(sample);
  // Index 1 is the polygon count; 0xFFFFFFFF reads as -1, so the report shows 3 vertices, -1
  // polygons and a texture count of 0, never reached.
  patchU32(bytes, countOffsets(sample)[1], 0xFFFFFFFF);  // a negative polygon count
  writeFile(dir / "bad.msh", bytes);
  Explorer e;
  ASSERT_TRUE(e.open(dir / "bad.msh")) << "the headers are those of a mesh";
  e.mesh.Show(nullptr);
  EXPECT_EQ(e.report.text(), "Objects:\t1\r\nVertexes:\t3\r\nPolygons:\t-1\r\nTexture(s) information(s):0\r\n");
  e.dialog.choose((e.out / "bad.x").string());
  EXPECT_FALSE(e.mesh.SaveAs());
  // A body that fails to load is refused before any dialog opens.
  EXPECT_TRUE(e.dialog.shown.empty()) << "no dialog for a mesh that cannot be exported";
  EXPECT_TRUE(fs::is_empty(e.out.path()));

  // The body is read again on the next request: repaired, the mesh loads.
  writeFile(dir / "bad.msh", writeMesh(sample));
  // The repaired file is picked up because the body is read afresh on each request.
  e.mesh.SaveAs();
  EXPECT_TRUE(fs::exists(e.out / "bad.x"));
}

TEST(MeshFile, TextureRecordsBeyondMemoryGiveTheOutOfMemoryReport) {
  TempDir dir;
  const Mesh sample = testing::sampleMesh();
  Bytes bytes = writeMesh(sample);
  // A texture count of 0x7FFFFFFF in a small file exceeds the zero-fill allowance, so fewer
  // records load than the count promises.
  patchU32(bytes, countOffsets(sample)[6], 0x7FFFFFFF);
  writeFile(dir / "huge.msh", bytes);
  Explorer e;
  ASSERT_TRUE(e.open(dir / "huge.msh"));
  e.mesh.Show(nullptr);
  EXPECT_EQ(e.report.text(),
            "xof 0302txt 0032\r\nHeader {\r\n 1;\r\n 0;\r\n 1;\r\n}\r\nOut of memory !!!\r\n}\r\n");
}

TEST(MeshFile, InitializeTwice) {
  TempDir dir;
  fs::copy_file(testsupport::fixture("game/cube.msh"), dir / "cube.msh");
  Bytes mixed = writeMesh(testing::sampleMesh());
  // Offset 28 + 4 is field 1 of the section header, its identifier.
  patchU32(mixed, 28 + 4, kAmhSectionId);  // an "msh" class with the "amh" section identifier
  writeFile(dir / "mixed.msh", mixed);

  Explorer e;
  ASSERT_TRUE(e.open(dir / "cube.msh"));
  e.mesh.Show(nullptr);
  fs::remove(dir / "cube.msh");
  EXPECT_TRUE(e.open(dir / "cube.msh")) << "the same path again reads nothing";
  e.mesh.Show(nullptr);
  // The report is still the cube's, though the file is gone.
  EXPECT_EQ(e.report.text(), readText(testsupport::fixture("game/cube.msh.report.txt")));

  // Another mesh after one that was shown is loaded and reported as itself.
  ASSERT_TRUE(e.open(testsupport::fixture("game/wuson.amh")));
  e.mesh.Show(nullptr);
  EXPECT_EQ(e.report.text().substr(0, 45), "Objects:\t1\r\nVertexes:\t11184\r\nPolygons:\t3732\r\n");

  EXPECT_FALSE(e.open(dir / "mixed.msh"));
  EXPECT_FALSE(e.open(dir / "mixed.msh")) << "a file that is no mesh is read again, and refused again";
  // After a refused open the handler gives no information text.
  EXPECT_EQ(e.mesh.Information(), "");

  // After another file, the first path is read afresh and reported as it is now.
  fs::copy_file(testsupport::fixture("game/wuson.amh"), dir / "cube.msh");
  // The old path now holds wuson's bytes, and the report shows wuson's counts.
  ASSERT_TRUE(e.open(dir / "cube.msh"));
  e.mesh.Show(nullptr);
  EXPECT_EQ(e.report.text().substr(0, 45), "Objects:\t1\r\nVertexes:\t11184\r\nPolygons:\t3732\r\n");
}

TEST(MeshFile, RefusesWhatIsNoMesh) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  // A missing file, a folder, a pak archive and a text .x file all fail the header checks.
  const fs::path cases[] = {dir / "missing.msh", dir / "folder", testsupport::fixture("game/sample.pak"),
                            testsupport::fixture("game/cube.x")};
  for (const fs::path& path : cases) {
    Explorer e;
    EXPECT_FALSE(e.open(path)) << path;
    EXPECT_EQ(e.mesh.Information(), "") << path;
  }
  // Nothing open: Show leaves the pane as it is and SaveAs asks nothing.
  Explorer e;
  e.report.setText("before");
  EXPECT_FALSE(e.open(dir / "missing.msh"));
  e.mesh.Show(nullptr);
  e.mesh.SaveAs();
  EXPECT_EQ(e.report.text(), "before");
  EXPECT_TRUE(e.dialog.shown.empty());
}

TEST(MeshFile, AFailedExportLeavesTheOldFileAndSaysSo) {
  Explorer e;
  ASSERT_TRUE(e.open(testsupport::fixture("game/cube.msh")));
  // A folder named as the export target cannot be replaced; its contents stay and one critical
  // message is shown.
  fs::create_directory(e.out / "folder.x");
  writeText(e.out / "folder.x" / "inside", "kept");
  e.dialog.choose((e.out / "folder.x").string());
  e.messages.answers = {true};
  e.mesh.SaveAs();
  EXPECT_EQ(readText(e.out / "folder.x" / "inside"), "kept");
  ASSERT_EQ(e.messages.messages.size(), 1u);
  EXPECT_EQ(e.messages.messages[0].icon, core::MessageIcon::Critical);

  if (::geteuid() != 0) {  // root writes into read-only folders
    fs::create_directory(e.out / "ro");
    writeText(e.out / "ro" / "cube.x", "old");
    // Read and execute only, so the existing cube.x cannot be replaced; permissions are restored
    // right after SaveAs, before the checks.
    fs::permissions(e.out / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    e.dialog.choose((e.out / "ro" / "cube.x").string());
    e.messages.answers = {true};
    e.mesh.SaveAs();
    fs::permissions(e.out / "ro", fs::perms::owner_all);
    EXPECT_EQ(readText(e.out / "ro" / "cube.x"), "old");
    EXPECT_EQ(e.messages.messages.size(), 2u);
  }
}

}  // namespace
}  // namespace zen::mesh
