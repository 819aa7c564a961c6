/*
 * Parses the zenconv command line and hands the work to the export or import runs. run takes the
 * first argument as the command, then walks the rest once. Arguments not starting with a dash, and
 * every argument after "--", become paths; known options fill an ExportOptions or an
 * ImportOptions, and the other direction's options count as unknown. After the loop it requires at
 * least one path and refuses -o together with --into. It then dispatches to runExport,
 * importIntoArchive or runImport and turns the resulting summary into the exit status. Each
 * command line error prints a message and the usage text to err and returns kExitUsage.
 */
#include "tools/zenconv/zenconv.h"

#include <optional>

#include "convert/export_run.h"
#include "convert/import_into_archive.h"
#include "convert/import_run.h"
#include "core/whole_file.h"
#include "images/palette.h"

namespace zen::zenconv {

// The string is built on the first call as a function-local static and returned by reference. It
// is what --help prints and what follows every usage error.
const std::string& usageText() {
  static const std::string text =
      "zenconv - the game's data to standard formats and back\n"
      "\n"
      "usage:\n"
      "  zenconv export [-o DIR] [-q] [-j N [--force-jobs]] [--shared] [--recursive]\n"
      "                PATH...\n"
      "    Every PATH (a game file, a PAK archive, or a folder, walked recursively)\n"
      "    to standard files under DIR (default: the current folder), keeping the\n"
      "    folders; an archive becomes a folder named after it (world.pak: world/).\n"
      "    Each output is named after its resource plus the new extension:\n"
      "      planar bitmap   NAME.png (indexed with its palette, or grey),\n"
      "                      NAME.plane2.png (to .plane8.png) for the further\n"
      "                      bytes of each pixel; the rest of the file rides in\n"
      "                      the PNG, so that import gives it back as it was\n"
      "      palette         NAME.swatch.png, NAME.gpl (third colours),\n"
      "                      NAME.first-second.gpl (first and second colours)\n"
      "      mesh (msh/amh)  NAME.glb, NAME.obj and NAME.mtl\n"
      "      sound effect    NAME.wav\n"
      "      anything else   copied as it is\n"
      "    -q    no progress bar    -j N  N workers (default and most: one per\n"
      "          processor; each holds one resource)   --force-jobs  allow N above it\n"
      "    --shared  also export archive members whose data are an earlier member's\n"
      "              or overlap them (by default they are reported, not written)\n"
      "    --recursive  an archive inside an archive (a PAK, or a ZIP file such as\n"
      "                 the explorer saves) becomes a folder of its members too, up\n"
      "                 to 8 deep and 512 MiB held; one refused is copied as it is\n"
      "\n"
      "  zenconv import [-o DIR | --into ARCHIVE] [-q] [--palette FILE.plt] [--dither]\n"
      "                 [--amh] FILE|FOLDER...\n"
      "    The way back, into DIR (default: the current folder):\n"
      "      NAME.png  planar bitmap (indexed keeps its palette, grey stays grey,\n"
      "                RGB is mapped to 256 colours); NAME.plane2.png (to\n"
      "                .plane8.png) beside it are its further planes\n"
      "      NAME.gpl  palette (with NAME.first-second.gpl beside it)\n"
      "      NAME.wav  sound effect (8/16-bit PCM, mono or stereo, any rate)\n"
      "      other     mesh from any model the model reader takes (glTF, OBJ,\n"
      "                .x, ...): msh, or amh with --amh or a name like NAME.amh.glb\n"
      "    \"valley.btm.png\" comes back as \"valley.btm\"; \"sky.png\" as \"sky.btm\".\n"
      "    --palette FILE.plt  map RGB pictures to this palette's third colours\n"
      "                        (nearest colour; default: their own palette)\n"
      "    --dither            spread the mapping error (Floyd-Steinberg)\n"
      "    A FOLDER is taken as export wrote it: for each game file, the file an\n"
      "    editor saved last of those export wrote for it (NAME.glb or NAME.obj,\n"
      "    ...); files export copied come back as they are.\n"
      "    --into ARCHIVE  put each result in ARCHIVE in one update instead: it\n"
      "                    replaces the member of its name (or is added); members\n"
      "                    whose bytes do not change stay as they are; a picture\n"
      "                    that lost what export put in it takes it from the member.\n"
      "                    When any file fails, the archive is left as it was.\n"
      "\n"
      "examples:\n"
      "  zenconv export -o work game/zn/world.pak\n"
      "  zenconv import -o new work/world/valley.btm.png work/world/tune.sfx.wav\n"
      "  zenconv import --into game/zn/world.pak work/world\n"
      "\n"
      "exit status: 0 everything converted or copied, 1 some file failed (the\n"
      "summary names each with its reason), 2 a wrong command line.\n";
  return text;
}

namespace {

// Prefixes the message with the program name, then adds a blank line and the whole usage text. It
// returns kExitUsage, so each option error in run is reported with a single return.
int usageError(std::ostream& err, const std::string& message) {
  err << "zenconv: " << message << "\n\n" << usageText();
  return kExitUsage;
}

// Maps the summary to the exit status: any recorded failure gives kExitFailed, none gives
// kExitDone. The --into path does the same mapping inline, because its summary has another type.
int finish(const convert::RunSummary& summary, std::ostream& out) {
  out << convert::summaryText(summary);
  return summary.failures.empty() ? kExitDone : kExitFailed;
}

}  // namespace

// With no arguments the usage goes to err with kExitUsage; with --help or -h as the first argument
// it goes to out with kExitDone. These are recognised only in first place, so "zenconv export -h"
// ends as an unknown option.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    (args.empty() ? err : out) << usageText();
    return args.empty() ? kExitUsage : kExitDone;
  }
  const std::string& command = args[0];
  // Any other first word is refused here, even a valid option such as -q, so the command must come
  // first.
  if (command != "export" && command != "import") return usageError(err, "unknown command \"" + command + "\"");
  const bool exporting = command == "export";

  convert::ExportOptions exportOptions;
  convert::ImportOptions importOptions;
  bool quiet = false;
  // Set only by --into; whether it holds a value, not its text, selects the archive import path
  // below.
  std::optional<std::string> into;
  // Kept apart from the options' outputDir so that -o with --into can be refused after parsing,
  // whatever their order on the line.
  bool outputGiven = false;
  std::vector<std::string> paths;
  // After "--" each remaining argument is a path, even one that starts with a dash.
  bool optionsEnd = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value by advancing the loop index, so the value is
    // not parsed again as a path. It returns false when the option is the last argument. Its
    // parameter named into shadows the optional above.
    const auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::string v;
    // An empty argument is taken as a path; the emptiness test comes before a[0], so an empty
    // string is never indexed.
    if (optionsEnd || a.empty() || a[0] != '-') {
      paths.push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "-o") {
      if (!value(v)) return usageError(err, "-o needs a folder");
      outputGiven = true;
      // Both commands accept -o, and it fills both option sets because only one set is used. If -o
      // is given twice, the later folder wins.
      exportOptions.outputDir = importOptions.outputDir = v;
    } else if (a == "-q") {  // import draws no progress bar: taken for one command line in both directions
      quiet = true;
    } else if (exporting && a == "--force-jobs") {
      exportOptions.forceWorkers = true;
    } else if (exporting && a == "--shared") {
      exportOptions.sharedData = true;
    } else if (exporting && a == "--recursive") {
      exportOptions.recursive = true;
    } else if (exporting && a == "-j") {
      // Only one to three digits with a value of at least 1 pass, so std::stoi can neither throw
      // nor overflow: "0" and "1000" are refused, and "007" gives 7. For "", find_first_not_of
      // returns npos, so v.empty() is what catches it before stoi runs.
      if (!value(v) || v.find_first_not_of("0123456789") != std::string::npos || v.empty() || v.size() > 3 ||
          std::stoi(v) < 1)
        return usageError(err, "-j needs a number of workers (1-999)");
      // At this point the value is known to be 1 to 999, so the cast to unsigned keeps it
      // unchanged.
      exportOptions.workers = static_cast<unsigned>(std::stoi(v));
    } else if (!exporting && a == "--palette") {
      if (!value(v)) return usageError(err, "--palette needs a palette file");
      std::vector<std::uint8_t> bytes;
      std::string error;
      // The read is capped at sixteen palette blocks, so an oversized file is refused before
      // parsing; the read error is shown with the file's name.
      if (!core::readFileLimited(v, images::kPaletteBlockSize * 16, bytes, error))
        return usageError(err, "--palette " + v + ": " + error);
      const images::Palette palette = images::readPalette(bytes);
      // Only a file with a palette header and all its entries present is accepted. Its entries
      // become the colours that RGB pictures are mapped to.
      if (!palette.hasPaletteHeader() || !palette.complete)
        return usageError(err, "--palette " + v + ": not a whole palette file");
      importOptions.palette = palette.entries;
    } else if (!exporting && a == "--into") {
      if (!value(v)) return usageError(err, "--into needs an archive");
      into = v;
    } else if (!exporting && a == "--dither") {
      importOptions.dither = true;
    } else if (!exporting && a == "--amh") {
      importOptions.amh = true;
    } else {
      return usageError(err, "unknown option \"" + a + "\" for " + command);
    }
  }
  // Checked after the loop, so an option error is reported first; each command needs at least one
  // path.
  if (paths.empty()) return usageError(err, exporting ? "nothing to export" : "nothing to import");
  if (into && outputGiven) return usageError(err, "-o and --into both say where the results go: give one");

  if (exporting) {
    // The progress bar is drawn only when err is a terminal and -q was not given.
    exportOptions.progress = terminal && !quiet;
    // Export writes its progress to err, while the summary goes to out.
    return finish(convert::runExport(paths, exportOptions, err), out);
  }
  if (into) {
    // With --into, every path goes into the one archive in a single update. The exit status
    // follows the failures of the update's inner run summary.
    const convert::ArchiveImportSummary summary = convert::importIntoArchive(*into, paths, importOptions);
    out << convert::archiveImportText(*into, summary);
    return summary.run.failures.empty() ? kExitDone : kExitFailed;
  }
  return finish(convert::runImport(paths, importOptions), out);
}

}  // namespace zen::zenconv
