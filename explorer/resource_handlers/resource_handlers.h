#pragma once
// The resource handlers of the explorer, plugged into the class registry:
// one line per handler class of the class table. The registry then creates
// the handler of a selected file's class and drives it.

#include "core/ports/handler_services.h"
#include "core/vesk_files.h"

namespace zen::explorer {

// Registers the archive, planar bitmap, palette and mesh handlers. They ask
// and report through `services`, which must outlive the registry's use.
void registerResourceHandlers(core::CVeskFiles& registry, const core::HandlerServices& services);

}  // namespace zen::explorer
