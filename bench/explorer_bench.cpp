// The explorer window's speed, each against its reference measured in the
// same run (best of several runs counts):
//   activating an archive of 100,000 members fills the member list in at most
//     twice the time `arcex -l` lists it; sorting it by a column takes at most
//     as long as filling it;
//   selecting a 4096 x 4096 TGA picture and showing its preview takes at most
//     twice the time of decoding it alone.
// The window runs on Qt's offscreen platform unless a display is chosen.
// Reports; never fails.
//
// explorer_bench [ARCEX]   (default: arcex beside this program's bin folder)

#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <QDir>
#include <QTest>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include "archive/pak_writer.h"
#include "core/output_file.h"
#include "core/ports/picture.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/picture_decoding/qt_picture_decoder.h"
#include "explorer/qt_member_list.h"
#include "images/image_files.h"
#include "images/tga_writer.h"

namespace fs = std::filesystem;
using namespace zen;

namespace {

double bestMs(int runs, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void report(const char* what, double ms, const char* reference, double refMs, double limit) {
  std::printf("%-44s %9.1f ms   %-28s %9.1f ms   ratio %.2f (target <= %.2f)%s\n", what, ms, reference, refMs, ms / refMs,
              limit, ms / refMs <= limit ? "" : "  MISSED");
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  if (!core::writeWholeFile(path, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Selects `name` in the window's file list and activates it, as a double-click does.
void openInWindow(explorer::frmMain& window, const QString& name) {
  window.oFile()->setCurrentFile(name);
  window.selectFile();
  window.activateFile();
  QCoreApplication::processEvents();  // painted
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Options of the benchmark runner (--benchmark_...) are not ours.
  const bool given = argc > 1 && std::strncmp(argv[1], "--", 2) != 0;
  const fs::path arcex = given ? fs::path(argv[1]) : fs::path(ZEN_BIN_DIR) / "arcex";
  const fs::path work = fs::temp_directory_path() / ("zen_explorer_bench_" + std::to_string(::getpid()));
  fs::create_directories(work);
  for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QString::fromStdString((work / "settings").string()));

  // 100,000 stored members of 16 bytes each.
  std::vector<archive::PakMember> members;
  for (int i = 0; i < 100000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "member%06d.%s", (i * 7919) % 100000, i % 3 ? "btm" : "msh");
    members.push_back(archive::storedMember(name, std::vector<std::uint8_t>(16 + i % 64, static_cast<std::uint8_t>(i))));
  }
  writeBytes(work / "big.pak", archive::buildPak(members));
  writeBytes(work / "big2.pak", archive::buildPak(members));

  // A 4096 x 4096 TGA picture of a colour ramp.
  const int side = 4096;
  std::vector<std::uint8_t> plane(static_cast<std::size_t>(side) * side);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>((i % side) ^ (i / side));
  std::array<core::Rgb, 256> colours;
  for (int c = 0; c < 256; ++c) colours[c] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c), 128};
  std::ostringstream tga;
  images::writeTga(tga, side, side, plane, colours);
  const std::string tgaBytes = tga.str();
  for (const char* name : {"big.tga", "big2.tga"}) writeBytes(work / name, std::vector<std::uint8_t>(tgaBytes.begin(), tgaBytes.end()));

  explorer::frmMain::Options options;
  options.programFolder = options.startFolder = QString::fromStdString(work.string());
  explorer::frmMain window(options);
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);

  const int runs = 5;
  const std::string listCommand = "'" + arcex.string() + "' -l '" + (work / "big.pak").string() + "' > /dev/null";
  const double arcexMs = bestMs(runs, [&] { (void)std::system(listCommand.c_str()); });
  // Alternating two copies makes every activation read and list a fresh archive.
  int turn = 0;
  const double fillMs = bestMs(runs, [&] { openInWindow(window, turn++ % 2 ? "big.pak" : "big2.pak"); });
  report("activate an archive of 100,000 members", fillMs, "arcex -l", arcexMs, 2.0);
  int column = 2;
  const double sortMs = bestMs(runs, [&] {
    window.sortMembers(column);
    QCoreApplication::processEvents();
    column = column == 4 ? 2 : column + 1;
  });
  report("sort the member list by a column", sortMs, "filling it", fillMs, 1.0);

  explorer::QtPictureDecoder decoder;
  images::CImageFiles alone({}, &decoder);
  core::MemoryPicture memory;
  turn = 0;
  const double decodeMs = bestMs(runs, [&] {
    alone.Initialize((work / (turn++ % 2 ? "big.tga" : "big2.tga")).string());
    alone.Show(&memory);
  });
  turn = 0;
  const double previewMs = bestMs(runs, [&] { openInWindow(window, turn++ % 2 ? "big.tga" : "big2.tga"); });
  report("select and preview a 4096 x 4096 TGA", previewMs, "decoding it alone", decodeMs, 2.0);

  window.close();
  fs::remove_all(work);
  return 0;
}
