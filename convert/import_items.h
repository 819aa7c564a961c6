#pragma once
// What an import is given, as the files it converts. A file given by name is
// converted (import_file.h). A folder is taken as export wrote it, as a
// whole: the files export wrote for one game file are grouped by the name
// they give back ("valley.btm.png" and its planes give "valley.btm";
// "knot.msh.glb" and "knot.msh.obj" both give "knot.msh"), and of a group
// the file an editor saved last is taken, the others noted as passed over;
// files export copied as they were ("readme.txt", "intro.seq") come back as
// they are. Files read with another (planes, swatches, OBJ materials) go
// with it. Folders inside the folder are not walked.

#include <filesystem>
#include <string>
#include <vector>

#include "convert/export_run.h"
#include "convert/import_file.h"

namespace zen::convert {

struct ImportItem {
  std::filesystem::path file;
  std::string gameName;  // the game file it becomes
  bool asIs = false;     // its bytes are the game file's
};

// The items of `given` (files and folders), in order; what is passed over
// goes to `notes`, what cannot be read to `failures`.
std::vector<ImportItem> importItems(const std::vector<std::string>& given, const ImportOptions& options,
                                    std::vector<Failure>& notes, std::vector<Failure>& failures);

}  // namespace zen::convert
