#pragma once
// What the window lends the resource handlers: the one shared file dialog,
// its message boxes and its report pane. Any of them may be missing (null) in
// a program without a window; a handler then skips what needs it.

#include "core/ports/dialogs.h"
#include "core/ports/report_pane.h"

namespace zen::core {

struct HandlerServices {
  FileDialog* fileDialog = nullptr;
  MessageBoxes* messages = nullptr;
  ReportPane* report = nullptr;
};

}  // namespace zen::core
