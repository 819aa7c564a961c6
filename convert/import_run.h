#pragma once
// The import direction: standard files back to the game's formats, one file
// after another, into one output folder (each file as import_file.h says).

#include <filesystem>
#include <string>
#include <vector>

#include "convert/export_run.h"
#include "convert/import_file.h"

namespace zen::convert {

RunSummary runImport(const std::vector<std::string>& files, const ImportOptions& options);

}  // namespace zen::convert
