#pragma once
// The interface every resource handler implements. The class registry creates
// a handler for a selected file, calls Initialize once, then forwards the
// other operations to it; nothing else talks to a handler.

#include <cstdint>
#include <string>

#include "core/ports/member_list.h"
#include "core/ports/picture.h"

namespace zen::core {

class CVeskFile {
 public:
  virtual ~CVeskFile() = default;

  // Opens the file itself (read-only) and checks its own header; true when it
  // can handle the file. A path it cannot use gives false, never an exception.
  // `hDesDC` (the preview) and `oLv` (the member list) may be kept for later.
  virtual bool Initialize(const std::string& lpPathName, Picture* hDesDC, MemberList* oLv) = 0;
  // Writes the resource in the handler's standard output format to a place
  // the user chooses; cancelling ends it quietly.
  virtual bool SaveAs() = 0;
  // One line naming the resource and its main characteristics.
  virtual std::string Information() = 0;
  // Presents the resource: paints `hDesDC`, fills the member list or writes a report.
  virtual bool Show(Picture* hDesDC) = 0;
  // Size in pixels of the picture Show paints, or -1 when it paints none.
  virtual std::int32_t Width() = 0;
  virtual std::int32_t Height() = 0;

  // Open as: told before Initialize that the user has chosen this handler for
  // the file as class `classId`, whatever its header's magic and class say.
  // The handler then skips that identity check, and only that one: every
  // other check of its reader stays. A handler that never checks them itself
  // needs nothing.
  virtual void TrustCallerClass(std::uint32_t /*classId*/) {}
  // Why the last Initialize or Show refused the file, in a sentence for the
  // status bar; empty when it did not refuse or cannot say more.
  virtual std::string Refusal() { return {}; }
};

}  // namespace zen::core
