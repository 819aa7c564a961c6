#pragma once
// Members written out as files of their own, decoded, for another program to
// take: dragged out of the member list onto a file manager, or opened in an
// editor. Each goes into the folder given under the name a save dialog
// would propose (archive::proposedFileName), so no member name reaches
// outside it; a name already used there goes into a numbered folder beside.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/pak_directory.h"
#include "archive/pak_edit.h"

namespace zen::explorer {

struct MemberSource {
  std::string name;
  archive::PakEntry entry;                              // where the member lies in the archive
  const archive::MemberContent* content = nullptr;      // its unsaved new content, which wins
};

struct WrittenMembers {
  std::vector<std::string> paths;
  std::string problems;  // one line for each member not written
};

// The member's decoded bytes, up to `limit`; false, with the reason in
// `problem`, when they cannot be read or pass the limit.
bool readMemberBytes(const std::string& archivePath, const MemberSource& member, std::uint64_t limit,
                     std::vector<std::uint8_t>& bytes, std::string& problem);

// Writes the member decoded to `path`; "" or what went wrong.
std::string writeMemberFile(const std::string& archivePath, const MemberSource& member, const std::string& path);

WrittenMembers writeMemberFiles(const std::string& archivePath, const std::vector<MemberSource>& members,
                                const std::string& folder);

}  // namespace zen::explorer
