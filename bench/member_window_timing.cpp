// The explorer window with large archives, timed in one run
// (bench/member_window.sh):
//   member_window_timing ZENCONV BITMAP_ARCHIVE [MEMBERS]
//  - Holding the Down key through the members of an archive of MEMBERS
//    (default 1,024) imploded members of 1 MiB each, 1 GiB decoded: a key
//    press every 33 ms, as a keyboard repeats a held key. Prints the longest
//    time the window went without handling events (target: at most 100 ms),
//    beside the idle window's, and how many members were shown on the way
//    (a member left before its decoding ends is not).
//  - Exporting the whole of BITMAP_ARCHIVE from the window (Tools > Export,
//    its progress dialog and summary) against `zenconv export` on it; the best
//    of 3 runs each (target: at most 1.2 times as long).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "bench/event_waits.h"
#include "bench/member_bytes.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/member_preview.h"
#include "explorer/qt_member_list.h"
#include "testsupport/port_fakes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace zen;

using bench::msOf;
using bench::memberBytes;

// Processor time (user and system) of this process or of its ended children, in milliseconds.
double cpuMs(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void runEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// An archive of `count` members of 1 MiB, each its own copy of one implode
// stream, written as it goes (never built whole in memory). Its size.
std::uint64_t writeMegabyteArchive(const fs::path& path, int count) {
  const std::vector<std::uint8_t> stream = archive::implode(memberBytes(1 << 20), 4096);
  std::vector<std::uint8_t> directory;
  archive::appendPakHeader(directory, static_cast<std::uint32_t>(count));
  std::vector<std::string> names;
  std::size_t directorySize = directory.size();
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "member%04d.dat", i);
    names.emplace_back(name);
    directorySize += 16 + names.back().size();
  }
  for (int i = 0; i < count; ++i)
    archive::appendPakEntry(directory, names[static_cast<std::size_t>(i)],
                            static_cast<std::uint32_t>(directorySize + std::size_t(i) * stream.size()),
                            static_cast<std::uint32_t>(stream.size()), 1u << 20);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(directory.data()), static_cast<std::streamsize>(directory.size()));
  for (int i = 0; i < count; ++i)
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  return out ? directory.size() + std::uint64_t(count) * stream.size() : 0;
}

// Selects `name` in the window's file list and activates it, as a double-click does.
void openInWindow(explorer::frmMain& window, const QString& name) {
  window.oFile()->setCurrentFile(name);
  window.selectFile();
  window.activateFile();
  QCoreApplication::processEvents();
}

bool zenconvExport(const std::string& zenconv, const std::string& archive, const std::string& out) {
  char* argv[] = {const_cast<char*>(zenconv.c_str()), const_cast<char*>("export"), const_cast<char*>("-q"),
                  const_cast<char*>("-o"), const_cast<char*>(out.c_str()), const_cast<char*>(archive.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = 0;
  const int error = posix_spawn(&pid, zenconv.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: member_window_timing ZENCONV BITMAP_ARCHIVE [MEMBERS]\n");
    return 2;
  }
  const std::string zenconv = fs::absolute(argv[1]).string();
  const fs::path bitmaps = fs::absolute(argv[2]);
  const int count = argc == 4 ? std::atoi(argv[3]) : 1024;
  char folder[] = "/tmp/zen-member-window-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const fs::path work = folder;
  for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QString::fromStdString((work / "settings").string()));
  const std::uint64_t archiveSize = writeMegabyteArchive(work / "big.pak", count);
  fs::copy_file(bitmaps, work / "bitmaps.pak");
  if (archiveSize == 0) return 1;
  ::sync();  // the disk's writing back of the new archive is no part of the timing

  testsupport::ScriptedMessageBoxes messages;
  explorer::frmMain::Options options;
  options.programFolder = options.startFolder = QString::fromStdString(work.string());
  options.messages = &messages;
  explorer::frmMain window(options);
  window.resize(1000, 700);
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  openInWindow(window, "big.pak");
  explorer::QtMemberList* list = window.oListView();
  if (list->count() != count) {
    std::fprintf(stderr, "the member list shows %d members, not %d\n", list->count(), count);
    return 1;
  }

  bench::EventWaits waits;
  waits.start();
  runEvents(1000);  // the window's first painting belongs to its start
  waits.forget();
  runEvents(500);
  const double idleGap = waits.forget();

  int shown = 0;
  QObject::connect(&window.memberPreview(), &explorer::MemberPreview::decoded, [&] { ++shown; });
  list->setFocus();
  list->setCurrentIndex(list->model()->index(0, 0));
  QElapsedTimer held;
  held.start();
  int presses = 0;
  QEventLoop throughTheList;
  QTimer repeat;
  repeat.setInterval(33);
  QObject::connect(&repeat, &QTimer::timeout, [&] {
    if (list->currentIndex().row() + 1 >= count) return throughTheList.quit();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), presses++ > 0);
    QApplication::sendEvent(list, &press);
  });
  waits.forget();
  repeat.start();
  throughTheList.exec();
  repeat.stop();
  const double heldMs = msOf(held);
  runEvents(500);  // the last member is shown
  const double longestGap = waits.end();
  std::printf("holding Down through %d imploded members of 1 MiB (%.0f MiB decoded, archive %.0f MiB): %d presses in %.1f s,"
              " %d members shown; longest wait for events: %.1f ms (target <= 100 ms; idle window: %.1f ms)\n",
              count, count * 1.0, archiveSize / 1048576.0, presses, heldMs / 1000, shown, longestGap, idleGap);

  // Export of the whole bitmap archive: the window's command against zenconv.
  const fs::path out = work / "out";
  window.setFolderChooser([&] { return QString::fromStdString(out.string()); });
  openInWindow(window, "bitmaps.pak");
  list->clearSelection();
  // The two take turns, so that the machine's load falls on both alike; the
  // output folder is emptied before each, outside the time.
  constexpr int kRuns = 3;
  double windowMs = 1e300, zenconvMs = 1e300, windowCpuMs = 1e300, zenconvCpuMs = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    fs::remove_all(out);
    messages.messages.clear();
    QElapsedTimer exporting;
    double cpuBefore = cpuMs(RUSAGE_SELF);
    exporting.start();
    window.exportAction()->trigger();
    windowMs = std::min(windowMs, msOf(exporting));
    windowCpuMs = std::min(windowCpuMs, cpuMs(RUSAGE_SELF) - cpuBefore);
    if (messages.messages.size() != 1 || messages.messages[0].text.find(" 0 failed") == std::string::npos) {
      std::fprintf(stderr, "%s\n", messages.messages.empty() ? "no summary" : messages.messages[0].text.c_str());
      return 1;
    }
    fs::remove_all(out);
    cpuBefore = cpuMs(RUSAGE_CHILDREN);
    exporting.restart();
    if (!zenconvExport(zenconv, (work / "bitmaps.pak").string(), out.string())) {
      std::fprintf(stderr, "zenconv export failed\n");
      return 1;
    }
    zenconvMs = std::min(zenconvMs, msOf(exporting));
    zenconvCpuMs = std::min(zenconvCpuMs, cpuMs(RUSAGE_CHILDREN) - cpuBefore);
  }
  // Processor time too: on a busy machine the wall-clock times say more of
  // the other work than of the two exports.
  std::printf("export of %s (%.1f MiB) from the window: %.1f ms (processor %.1f ms); zenconv export: %.1f ms"
              " (processor %.1f ms); ratio %.2f (processor %.2f; target <= 1.20); best of %d\n",
              bitmaps.filename().c_str(), fs::file_size(bitmaps) / 1048576.0, windowMs, windowCpuMs, zenconvMs,
              zenconvCpuMs, windowMs / zenconvMs, windowCpuMs / zenconvCpuMs, kRuns);
  fs::remove_all(work);
  return 0;
}
