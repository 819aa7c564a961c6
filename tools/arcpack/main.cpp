// arcpack: builds a PAK archive from files, or edits one in place.
//   arcpack [-d 1024|2048|4096] [-s] [-9] ARCHIVE FILE...
//   arcpack -u [-d ...] [-s] [-9] [--dry-run] ARCHIVE [NAME=]FILE... [--delete NAME...] [--rename OLD=NEW]...

#include <cstdio>
#include <string>
#include <vector>

#include "core/standard_options.h"
#include "core/usable_cores.h"
#include "tools/arcpack/edit_archive.h"
#include "tools/arcpack/pack_files.h"

namespace {

// The same text is printed on bad arguments and handed to answerStandardOption.
constexpr char kUsage[] =
    "usage: arcpack [-d 1024|2048|4096] [-s] [-9] ARCHIVE FILE...\n"
    "       arcpack -u [-d 1024|2048|4096] [-s] [-9] [--dry-run] ARCHIVE [NAME=]FILE...\n"
    "               [--delete NAME...] [--rename OLD=NEW]...\n"
    "  writes ARCHIVE holding each FILE under its file name, imploded\n"
    "  -u         edit ARCHIVE in place: each FILE replaces the member of its\n"
    "             name (or NAME), or is added when there is none\n"
    "  --delete   delete the members named\n"
    "  --rename   give member OLD the name NEW\n"
    "  --dry-run  print what would change and write nothing\n"
    "  -d  dictionary size (default 4096; editing: a replaced member keeps\n"
    "      its own, and stored members stay stored, unless -d or -s is given)\n"
    "  -s  store the files as they are\n"
    "  -9  implode for the smallest archive (several times slower)\n"
    "exit status: 0 written, 1 nothing written (a message says why)\n";

// Returns 1 so that callers can return it directly as the exit status.
int usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

// The arguments after ARCHIVE when editing: files to put in, "--delete"
// followed by names, "--rename OLD=NEW", "--dry-run". False on anything else.
bool editRequests(int argc, char** argv, int i, bool update, bool& dryRun,
                  std::vector<zen::arcpack::EditRequest>& requests) {
  using zen::arcpack::EditRequest;
  // After "--delete", every plain argument is a name to delete until a "--rename" turns that off.
  // For example, "--delete a b --rename c=d e" deletes a and b, renames c, and puts e (only with
  // -u).
  bool deleting = false;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dry-run") {
      dryRun = true;
    } else if (arg == "--delete") {
      deleting = true;
    } else if (arg == "--rename") {
      if (++i >= argc) return false;
      const std::string pair = argv[i];
      // The first "=" splits the pair, so "a=b=c" renames a to "b=c".
      const std::size_t equals = pair.find('=');
      if (equals == std::string::npos) return false;
      requests.push_back({EditRequest::Kind::Rename, pair.substr(0, equals), {}, pair.substr(equals + 1)});
      deleting = false;
    } else if (deleting) {
      requests.push_back({EditRequest::Kind::Delete, arg, {}, {}});
    } else if (update) {
      requests.push_back(zen::arcpack::putRequest(arg));
    } else {
      return false;  // files to put in need -u
    }
  }
  // An edit with no requests is a usage error.
  return !requests.empty();
}

bool isEditOption(const std::string& arg) { return arg == "--delete" || arg == "--rename"; }

}  // namespace

int main(int argc, char** argv) {
  if (zen::core::answerStandardOption(argc, argv, "arcpack", kUsage)) return 0;
  zen::arcpack::PackOptions options;
  // Only building uses the workers; the editing path never reads them.
  options.workers = zen::core::usableCores();  // one per core
  bool update = false, dryRun = false, dictionaryGiven = false;
  int i = 1;
  // The archive is the first argument that does not start with '-'.
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string flag = argv[i];
    if (flag == "-s") {
      options.store = true;
    } else if (flag == "-9") {
      options.smallest = true;
    } else if (flag == "-u") {
      update = true;
    } else if (flag == "--dry-run") {
      dryRun = true;
    } else if (flag == "-d" && i + 1 < argc) {
      const std::string size = argv[++i];
      if (size != "1024" && size != "2048" && size != "4096") return usage();
      options.dictionarySize = static_cast<unsigned>(std::stoul(size));
      dictionaryGiven = true;
    } else {
      return usage();
    }
  }
  if (i >= argc) return usage();

  // Editing is chosen by -u, by --dry-run before the archive, or by --delete or --rename anywhere
  // after it.
  bool editing = update || dryRun;
  for (int j = i + 1; j < argc; ++j) editing = editing || isEditOption(argv[j]);
  if (editing) {
    using Method = zen::archive::PackChoice::Method;
    zen::arcpack::EditOptions edit;
    edit.dryRun = dryRun;
    // -s takes priority over -d. With neither, Method::AsBefore is used with dictionary size 0.
    edit.choice.method = options.store ? Method::Stored : dictionaryGiven ? Method::Imploded : Method::AsBefore;
    edit.choice.dictionarySize = dictionaryGiven ? options.dictionarySize : 0;
    edit.choice.smallest = options.smallest;
    std::vector<zen::arcpack::EditRequest> requests;
    // edit.dryRun is passed by reference, so a "--dry-run" after the archive also takes effect.
    if (!editRequests(argc, argv, i + 1, update, edit.dryRun, requests)) return usage();
    return zen::arcpack::editArchive(argv[i], requests, edit, stdout, stderr);
  }
  // Building needs the archive and at least one file.
  if (argc - i < 2) return usage();
  const std::string archive = argv[i];
  const std::vector<std::string> files(argv + i + 1, argv + argc);
  if (const std::string problem = zen::arcpack::packFiles(archive, files, options); !problem.empty()) {
    std::fprintf(stderr, "arcpack: %s\n", problem.c_str());
    return 1;
  }
  return 0;
}
