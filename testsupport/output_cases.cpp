/*
 * Checks how a file-writing program treats whatever already holds its output's name.
 * `runOutputCases` first runs the program in a fresh folder to get the reference output, then
 * builds one `CaseRun` per case. Each `CaseRun` makes a temporary folder with a "work" folder for
 * the program, plus a "target" file holding `kPrecious` and an empty "folder" beside it; "nowhere"
 * is never created. The constructor puts the case's object at the output name, `check` runs the
 * program and compares the results, and the destructor gives back write permission so the folder
 * can be removed.
 */
#include "testsupport/output_cases.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include "testsupport/fixtures.h"
#include "testsupport/run_program.h"
#include "testsupport/small_disk.h"
#include "testsupport/temp_dir.h"

namespace zen::testsupport {
namespace {

namespace fs = std::filesystem;

enum class Case { LinkToFile, DanglingLink, LinkToFolder, HardLink, Fifo, Folder, ReadOnlyFolder, FullDisk };

// Used in `SCOPED_TRACE` so a failed expectation names its case.
const char* caseName(Case c) {
  switch (c) {
    case Case::LinkToFile: return "symbolic link to a file";
    case Case::DanglingLink: return "dangling symbolic link";
    case Case::LinkToFolder: return "symbolic link to a folder";
    case Case::HardLink: return "hard link";
    case Case::Fifo: return "FIFO";
    case Case::Folder: return "folder";
    case Case::ReadOnlyFolder: return "read-only folder";
    case Case::FullDisk: return "full disk";
  }
  return "";
}

constexpr auto kTimeout = std::chrono::seconds(30);
constexpr uid_t kPlainUser = 65534;  // "nobody": what a user without root meets
// The header requires every output to be larger than this, so a run under the limit must fail with
// `EFBIG`.
constexpr std::uint64_t kFileSizeLimit = 16 * 1024;
// 8 << 20 is 8 MiB of tmpfs; `fill` uses up whatever the inputs leave.
constexpr std::uint64_t kDiskSize = 8 << 20;  // room for the inputs, then filled
const std::string kPrecious = "precious: must stay as it is";

// Every temporary file the output helper could leave (".zt" and six letters),
// anywhere below `folder`.
std::vector<std::string> leftovers(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  // An error stops the walk and returns what was found so far.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().starts_with(".zt")) found.push_back(it->path().string());
  return found;
}

// What a regular file holds; a marker for anything else (never read through a FIFO).
std::string contents(const fs::path& path) {
  std::error_code ec;
  // `is_regular_file` follows links, so a link to a file reads its target, and a FIFO is never
  // opened.
  if (!fs::is_regular_file(path, ec)) return "(not a file)";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CaseRun {
 public:
  CaseRun(const OutputProgram& target, const std::string& reference, Case c) : m_target(target), m_case(c) {
    // The folder the program runs in sits one level down, so that it can be
    // a mount point and the links' targets can lie beside it.
    fs::permissions(m_dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(m_work);
    // The disk is mounted before `prepare`, so the inputs go onto the tmpfs; files written earlier
    // would be hidden under the mount.
    if (c == Case::FullDisk) m_disk.emplace(m_work, kDiskSize);
    m_target.prepare(m_work);
    fs::create_directories(outputPath().parent_path());
    testsupport::writeText(m_dir / "target", kPrecious);
    fs::create_directory(m_dir / "folder");
    m_reference = reference;
    // Runs last, after the inputs and the output's parent folder exist.
    putInTheWay();
  }

  void check() {
    SCOPED_TRACE(caseName(m_case));
    RunOptions options;
    options.cwd = m_work;
    options.timeout = kTimeout;
    std::string reason;
    if (m_case == Case::ReadOnlyFolder) {
      reason = std::strerror(EACCES);
      // `kPlainUser` is 65534, the id the constant's comment names.
      if (::geteuid() == 0) options.user = kPlainUser;  // root writes into read-only folders
    } else if (m_case == Case::FullDisk) {
      // Without a mount, the 16 KiB file size limit stands in for a full disk, and the message
      // must carry "File too large".
      reason = std::strerror(m_disk->mounted() ? ENOSPC : EFBIG);
      if (!m_disk->mounted()) options.fileSizeLimit = kFileSizeLimit;
    } else if (m_case == Case::Folder) {
      reason = std::strerror(EISDIR);
    }
    const ProgramResult result = runProgram(program(m_target.program), m_target.args, options);
    // The reason may be printed on either stream, so both are searched.
    const std::string said = result.out + result.err;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(leftovers(m_work), std::vector<std::string>{});
    EXPECT_EQ(contents(m_dir / "target"), kPrecious);
    EXPECT_TRUE(fs::is_empty(m_dir / "folder"));
    EXPECT_FALSE(fs::exists(m_dir / "nowhere"));

    // An empty reason means a name in the way, which the program must replace.
    if (reason.empty()) {
      EXPECT_EQ(result.exitCode, m_target.successStatus) << said;
      // `symlink_status` makes a link left in place fail here.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(outputPath())));
      EXPECT_EQ(contents(outputPath()), m_reference);
      return;
    }
    const auto& failures = m_target.failureStatuses;
    EXPECT_NE(std::find(failures.begin(), failures.end(), result.exitCode), failures.end()) << said;
    EXPECT_NE(said.find(reason), std::string::npos) << said;
    if (m_case == Case::Folder) {
      EXPECT_TRUE(fs::is_directory(outputPath()));
      EXPECT_TRUE(fs::is_empty(outputPath()));
    } else {
      // The file placed before the run must keep `kPrecious`.
      EXPECT_EQ(contents(outputPath()), kPrecious);
    }
  }

  ~CaseRun() {  // the read-only folder becomes removable again
    std::error_code ec;
    // Runs before the members are destroyed, so `TempDir` can delete the output inside; errors are
    // ignored.
    fs::permissions(outputPath().parent_path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }

 private:
  fs::path outputPath() const { return m_work / m_target.output; }

  void putInTheWay() {
    const fs::path out = outputPath();
    std::error_code ec;
    // Clears anything `prepare` left at the name.
    fs::remove(out, ec);
    switch (m_case) {
      case Case::LinkToFile: fs::create_symlink(m_dir / "target", out); break;
      case Case::DanglingLink: fs::create_symlink(m_dir / "nowhere", out); break;
      case Case::LinkToFolder: fs::create_symlink(m_dir / "folder", out); break;
      case Case::HardLink: fs::create_hard_link(m_dir / "target", out); break;
      // A failed `ASSERT` returns only from this function; the constructor goes on.
      case Case::Fifo: ASSERT_EQ(::mkfifo(out.c_str(), 0644), 0); break;
      case Case::Folder: fs::create_directory(out); break;
      case Case::ReadOnlyFolder:
        testsupport::writeText(out, kPrecious);
        // The parent becomes 0555, so no new name can be made in it.
        fs::permissions(out.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
        break;
      case Case::FullDisk:
        testsupport::writeText(out, kPrecious);
        // The old file is written before filling, so it exists on the full disk.
        if (m_disk->mounted()) m_disk->fill();
        break;
    }
  }

  // Held by reference, so the `OutputProgram` must outlive the run.
  const OutputProgram& m_target;
  Case m_case;
  TempDir m_dir;
  // Declared after `m_dir` so that `m_dir` is already made when this is built.
  fs::path m_work = m_dir / "work";
  // Declared after `m_dir`, so it is destroyed first and the tmpfs is unmounted before the folder
  // is removed.
  std::optional<SmallDisk> m_disk;
  std::string m_reference;
};

}  // namespace

void runOutputCases(const OutputProgram& target) {
  SCOPED_TRACE(target.program);
  // A clean run gives the output the name cases must end with.
  std::string reference;
  {
    TempDir dir;
    target.prepare(dir.path());
    RunOptions options;
    options.cwd = dir.path();
    options.timeout = kTimeout;
    const ProgramResult clean = runProgram(program(target.program), target.args, options);
    // With no usable reference, no case can be judged, so the whole function stops.
    ASSERT_EQ(clean.exitCode, target.successStatus) << clean.out << clean.err;
    reference = contents(dir / target.output);
    ASSERT_GT(reference.size(), 0u);
  }
  for (Case c : {Case::LinkToFile, Case::DanglingLink, Case::LinkToFolder, Case::HardLink, Case::Fifo, Case::Folder,
                 Case::ReadOnlyFolder, Case::FullDisk}) {
    // Each case gets fresh folders; the run is destroyed before the next case starts.
    CaseRun run(target, reference, c);
    run.check();
  }
}

}  // namespace zen::testsupport
