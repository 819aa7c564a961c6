#pragma once
// Import straight into an archive: each standard file is turned back into the
// game's format and replaces the member it came from ("valley.btm.png" the
// member "valley.btm"; one the archive lacks is added), all in one update of
// the archive (archive/pak_edit.h). A member whose new bytes are the ones it
// has is left alone, so an exported folder imported whole changes exactly
// the members that were edited. A picture that lost what export put in it
// takes it from the member it replaces.
//
// All or nothing: when any file cannot be converted, or its member cannot be
// told, nothing is written and the archive stays as it was.

#include <string>
#include <vector>

#include "convert/export_run.h"
#include "convert/import_file.h"

namespace zen::convert {

struct ArchiveImportSummary {
  RunSummary run;
  std::vector<std::string> changes;  // "replaced valley.btm from work/valley.btm.png", in order
  std::uint64_t unchanged = 0;       // members whose file gave back the bytes they have
  bool written = false;
};

ArchiveImportSummary importIntoArchive(const std::string& archivePath, const std::vector<std::string>& files,
                                       const ImportOptions& options);

// The summary's text: the run's counts, a line per change, failures and
// notes, and what became of the archive.
std::string archiveImportText(const std::string& archivePath, const ArchiveImportSummary& summary);

}  // namespace zen::convert
