/*
 * Registers one factory per handler class; each call creates a fresh handler, and each handler but
 * the palette one gets its own copy of the services.
 */
#include "explorer/resource_handlers/resource_handlers.h"

#include <memory>

#include "archive/pak_file.h"
#include "images/palette_file.h"
#include "images/planar_bitmap_file.h"
#include "mesh/mesh_file.h"

namespace zen::explorer {

void registerResourceHandlers(core::CVeskFiles& registry, const core::HandlerServices& services) {
  using core::HandlerClass;
  registry.RegisterHandler(HandlerClass::CPAKFile, [services] { return std::make_unique<archive::CPAKFile>(services); });
  registry.RegisterHandler(HandlerClass::CBtm, [services] { return std::make_unique<images::CBtm>(services); });
  // The palette handler takes no services, so this lambda captures nothing.
  registry.RegisterHandler(HandlerClass::CPLTFile, [] { return std::make_unique<images::CPLTFile>(); });
  registry.RegisterHandler(HandlerClass::CMeshFile, [services] { return std::make_unique<mesh::CMeshFile>(services); });
}

}  // namespace zen::explorer
