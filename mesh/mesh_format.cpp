/*
 * Turns headers as read into a problem text, empty for a valid mesh. The checks run in file order,
 * so the first step that fails names the reason.
 */
#include "mesh/mesh_format.h"

#include <cstdio>

namespace zen::mesh {
namespace {

// Sixteen bytes hold "0x", at most eight hex digits and the terminator.
std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(v));
  return text;
}

}  // namespace

std::string meshHeadersProblem(const MeshHeaders& headers) {
  const std::uint32_t classId = headers.classId();
  if (!headers.headerRead) return "too short for a mesh header";
  if (headers.header[kMagicField] != core::kResourceMagic) return "no resource header";
  if (classId != core::class_id::kMesh && classId != core::class_id::kAMesh)
    return "resource class " + hex(classId) + " is not a mesh";
  // sectionRead is only set after a whole mesh header, so this test is reached only when the
  // offset field is meaningful.
  if (!headers.sectionRead)
    return "the section header at offset " + std::to_string(headers.sectionOffset()) +
           " lies beyond the end of the file";
  if (headers.section[kMagicField] != core::kResourceMagic)
    return "no section header at offset " + std::to_string(headers.sectionOffset());
  const std::uint32_t sectionId = headers.section[kSectionIdField];
  // The class check above admits only the two mesh classes, so kind() gives the expected pair. An
  // msh class with 0x6838 fails here.
  if (sectionId != sectionIdOf(headers.kind()))
    return "section identifier " + hex(sectionId) + " does not belong to class " + hex(classId);
  return {};
}

}  // namespace zen::mesh
