#pragma once
// What the window lends the resource handlers: the one shared file dialog,
// its message boxes and its report pane. Any of them may be missing (null) in
// a program without a window; a handler then skips what needs it.

#include "core/ports/dialogs.h"
#include "core/ports/report_pane.h"

#include <string>

namespace zen::core {

// The title of the handlers' own messages.
inline constexpr const char* kHandlerMessageTitle = "ZentharRipper";

struct HandlerServices {
  FileDialog* fileDialog = nullptr;
  MessageBoxes* messages = nullptr;
  ReportPane* report = nullptr;

  // Says that a save could not write `path`, and why (when there are
  // message boxes to say it with).
  void reportWriteFailure(const std::string& path, const std::string& reason) const {
    if (messages) messages->show("Cannot write " + path + ": " + reason, kHandlerMessageTitle, MessageIcon::Critical);
  }
};

}  // namespace zen::core
