/*
 * Imports standard files into one output folder. It makes the folder, then goes through the items.
 * An item taken as it is is copied; any other is converted and its pieces written under outputDir
 * joined with the game name. Each output path is claimed before writing, so that no two items
 * write the same file. A failing item is recorded and the run goes on.
 */
#include "convert/import_run.h"

#include <system_error>

#include "archive/path_helpers.h"
#include "convert/conversion_output.h"
#include "convert/import_items.h"
#include "core/output_file.h"
#include "core/whole_file.h"

namespace zen::convert {

namespace fs = std::filesystem;

RunSummary runImport(const std::vector<std::string>& files, const ImportOptions& options) {
  RunSummary summary;
  std::error_code ec;
  // The error of making the folder is not read; the is_directory check that follows decides.
  fs::create_directories(options.outputDir, ec);
  if (!fs::is_directory(options.outputDir, ec)) {
    summary.failures.push_back({options.outputDir.string(), "the output folder cannot be made"});
    return summary;
  }
  OutputClaims claims;
  for (const ImportItem& item : importItems(files, options, summary.notes, summary.failures)) {
    const std::string given = item.file.string();
    const fs::path output = options.outputDir / item.gameName;
    std::string error;
    if (item.asIs) {
      // A file export copied: the game file as it is (nothing to do where it
      // is the output already).
      if (archive::isSameFile(given, output.string())) continue;
      std::vector<std::uint8_t> bytes;
      // The output is claimed before the file is read, and a failed claim skips the read; both
      // failures report through `error`.
      if (!claims.claim({output}, given, error) || !core::readFileLimited(item.file, kMaxImportFileSize, bytes, error)) {
        summary.failures.push_back({given, error});
        continue;
      }
      if (!core::writeWholeFile(output, bytes, &error)) {
        summary.failures.push_back({given, "cannot write " + output.string() + ": " + error});
        continue;
      }
      ++summary.copied;
      continue;
    }
    ImportedFile imported = importFile(item.file, options);
    if (imported.outcome == ImportedFile::Outcome::PassedOver) {
      summary.notes.push_back({given, imported.why});
      continue;
    }
    // `error` starts as importFile's reason, so a Failed outcome reports it. Under the
    // short-circuit below, a failed claim or write replaces it with its own.
    error = imported.why;
    const core::Conversion& conversion = imported.conversion;
    if (imported.outcome == ImportedFile::Outcome::Failed || !claims.claim(piecePaths(output, conversion), given, error) ||
        !writePieces(output, conversion, error)) {
      summary.failures.push_back({given, error});
      continue;
    }
    ++summary.converted;
    if (!conversion.note.empty()) summary.notes.push_back({given, conversion.note});
  }
  return summary;
}

}  // namespace zen::convert
