// Typing in the member list's filter over an archive of 100,000 members
// (bench/member_filter.sh):
//   member_filter_timing [MEMBERS]
// The filter box takes ten characters, one key press at a time as a user
// types them; each keystroke narrows the list. Prints the longest time a
// keystroke held the window (target: at most 50 ms) and the longest wait
// for events while typing, then the longest wait while the members'
// classes are found for the class choice (off the window's thread).

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "archive/pak_writer.h"
#include "bench/event_waits.h"
#include "core/little_endian.h"
#include "core/resource_header.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/member_filter_bar.h"
#include "explorer/qt_member_list.h"
#include "testsupport/port_fakes.h"

namespace {

namespace fs = std::filesystem;
using namespace zen;
using bench::msOf;

void runEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// An archive of `count` small stored members with names of several forms
// ("valley00017.btm", "rock00018.msh", ...), each starting with a resource
// header of its extension's class.
bool writeArchive(const fs::path& path, int count) {
  struct Form {
    const char* stem;
    const char* extension;
    std::uint32_t classId;
  };
  const Form forms[] = {{"valley", "btm", core::class_id::kPlanarBitmap},
                        {"rock", "msh", core::class_id::kMesh},
                        {"terrain", "plt", core::class_id::kPalette},
                        {"world", "pak", core::class_id::kPak},
                        {"intro", "seq", 0x049B2991}};
  std::vector<archive::PakMember> members;
  members.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const Form& form = forms[i % 5];
    char name[64];
    std::snprintf(name, sizeof name, "%s%05d.%s", form.stem, i, form.extension);
    std::vector<std::uint8_t> bytes;
    core::putU32le(bytes, core::kResourceMagic);
    core::putU32le(bytes, form.classId);
    bytes.resize(24, static_cast<std::uint8_t>(i));
    members.push_back(archive::storedMember(name, std::move(bytes)));
  }
  const std::vector<std::uint8_t> pak = archive::buildPak(members);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(pak.data()), static_cast<std::streamsize>(pak.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  char folder[] = "/tmp/zen-member-filter-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const fs::path work = folder;
  for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QString::fromStdString((work / "settings").string()));
  if (!writeArchive(work / "many.pak", count)) return 1;

  testsupport::ScriptedMessageBoxes messages;
  explorer::frmMain::Options options;
  options.programFolder = options.startFolder = QString::fromStdString(work.string());
  options.messages = &messages;
  explorer::frmMain window(options);
  window.resize(1000, 700);
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  window.oFile()->setCurrentFile("many.pak");
  window.selectFile();
  window.activateFile();
  explorer::QtMemberList* list = window.oListView();
  if (list->count() != count) {
    std::fprintf(stderr, "the member list shows %d members, not %d\n", list->count(), count);
    return 1;
  }
  bench::EventWaits waits;
  waits.start();
  runEvents(1000);  // the window's first painting belongs to its start
  waits.forget();

  QLineEdit* box = window.memberFilterBar()->nameBox();
  box->setFocus();
  const QString typed = "valley00*m";
  double longestKey = 0;
  for (QChar c : typed) {
    QElapsedTimer key;
    key.start();
    QTest::keyClicks(box, QString(c));
    QCoreApplication::processEvents();
    longestKey = std::max(longestKey, msOf(key));
    runEvents(80);  // a quick typist's pace
  }
  const double typingWait = waits.forget();
  std::printf("typing \"%s\" into the filter over %d members: longest keystroke %.1f ms, longest wait for events %.1f ms"
              " (target <= 50 ms); %d members shown\n",
              qPrintable(typed), count, longestKey, typingWait, list->table().shownCount());

  box->clear();
  QElapsedTimer classes;
  classes.start();
  QComboBox* choice = window.memberFilterBar()->classChoice();
  choice->setCurrentIndex(choice->findText("Pictures"));
  QEventLoop found;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!window.memberCountPanel()->text().startsWith("Finding")) found.quit();
  });
  poll.start(5);
  found.exec();
  const double classesMs = msOf(classes);
  const double classesWait = waits.end();
  std::printf("choosing Pictures: the classes of %d members found in %.0f ms, longest wait for events %.1f ms; %d shown\n",
              count, classesMs, classesWait, list->table().shownCount());
  fs::remove_all(work);
  return 0;
}
