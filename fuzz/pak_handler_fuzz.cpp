// Any bytes as an archive in the explorer: the handler lists it, then saves
// the first two rows in every form (the member list may hold any rows), writing
// only inside its own folder.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/pak_file.h"
#include "core/output_file.h"
#include "core/resource_header.h"
#include "testsupport/port_fakes.h"

namespace {

// In memory where the system offers it: every input writes files.
char g_folder[] = "/dev/shm/zen-pak-handler-fuzz-XXXXXX";
char g_fallback[] = "/tmp/zen-pak-handler-fuzz-XXXXXX";
char* g_used = g_folder;

void removeFolder() {
  std::error_code ec;
  std::filesystem::remove_all(g_used, ec);
}

// A folder of its own for the run, removed when the run ends.
const std::string& folder() {
  static const std::string path = [] {
    if (!mkdtemp(g_folder)) {
      g_used = g_fallback;
      if (!mkdtemp(g_fallback)) std::abort();
    }
    std::atexit(removeFolder);
    return std::string(g_used);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string archive = folder() + "/in.pak";
  if (!zen::core::writeWholeFile(archive, {data, size})) return 0;

  zen::testsupport::ScriptedFileDialog dialog;
  zen::testsupport::ScriptedMessageBoxes messages;
  zen::testsupport::MemoryMemberList list;
  zen::archive::CPAKFile pak{zen::core::HandlerServices{&dialog, &messages, nullptr}};
  // Half the inputs as Open as reads them: the class not checked.
  if (size > 0 && data[size - 1] % 2) pak.TrustCallerClass(zen::core::class_id::kPak);
  pak.Initialize(archive, nullptr, &list);
  (void)pak.Refusal();
  pak.Show(nullptr);
  const std::string out = folder() + "/out";
  for (int i = 0; i < std::min(list.count(), 2); ++i) {
    list.selectDisplayed(i);
    for (int filter : {1, 2}) {
      dialog.choose(out, filter);
      messages.answers = {true};
      pak.SaveAs();
    }
  }
  // Nothing but the archive and the one output may appear.
  for (const auto& entry : std::filesystem::directory_iterator(folder()))
    if (entry.path() != archive && entry.path() != out) std::abort();
  return 0;
}
