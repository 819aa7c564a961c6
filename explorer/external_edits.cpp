#include "explorer/external_edits.h"

#include <filesystem>
#include <sstream>

#include "convert/export_run.h"
#include "explorer/qt_ports.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;

// What export made for a file named `name`, the file an editor opens first.
std::string editableFile(const fs::path& folder, const std::string& name) {
  for (const char* extension : {".png", ".glb", ".wav", ".gpl", ""}) {
    const fs::path candidate = folder / (name + extension);
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return {};
}

std::string stampOf(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return {};
  const auto time = fs::last_write_time(path, error);
  return std::to_string(size) + "@" + std::to_string(time.time_since_epoch().count());
}

}  // namespace

ExternalEdits::ExternalEdits(QObject* parent) : QObject(parent) {
  m_settle.setSingleShot(true);
  m_settle.setInterval(300);
  connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &ExternalEdits::changed);
  connect(&m_settle, &QTimer::timeout, this, &ExternalEdits::check);
}

std::string ExternalEdits::start(const std::string& archivePath, const MemberSource& member, std::string& problem) {
  if (!m_folder.isValid()) {
    problem = "no temporary folder: " + toLatin1(m_folder.errorString());
    return {};
  }
  // Each edit has a folder of its own: the decoded member, and beside it
  // what export makes of it.
  const fs::path folder = fs::path(toPath(m_folder.path())) / std::to_string(++m_count);
  std::error_code error;
  fs::create_directories(folder / "decoded", error);
  const WrittenMembers decoded = writeMemberFiles(archivePath, {member}, (folder / "decoded").string());
  if (decoded.paths.empty()) {
    problem = decoded.problems;
    return {};
  }
  convert::ExportOptions options;
  options.outputDir = folder;
  options.workers = 1;
  std::ostringstream unused;
  const convert::RunSummary summary = convert::runExport({decoded.paths.front()}, options, unused);
  const std::string name = fs::path(decoded.paths.front()).filename().string();
  const std::string file = editableFile(folder, name);
  if (!summary.failures.empty() || file.empty()) {
    problem = convert::summaryText(summary);
    return {};
  }
  m_files[file] = {archivePath, member.name, stampOf(file)};
  m_watcher.addPath(fromPath(file));
  return file;
}

void ExternalEdits::changed(const QString& path) {
  m_pending.insert(toPath(path));
  m_settle.start();
}

void ExternalEdits::check() {
  const std::set<std::string> pending = std::move(m_pending);
  m_pending.clear();
  for (const std::string& path : pending) {
    const auto found = m_files.find(path);
    if (found == m_files.end()) continue;
    // A file saved by renaming a new one over it is a new file to watch.
    if (!m_watcher.files().contains(fromPath(path))) m_watcher.addPath(fromPath(path));
    const std::string stamp = stampOf(path);
    if (stamp.empty()) {
      // Between a program's removing the old file and renaming the new one
      // in: looked at again a few times, then given up.
      if (++found->second.absent <= 10) {
        m_pending.insert(path);
        m_settle.start();
      }
      continue;
    }
    found->second.absent = 0;
    if (stamp == found->second.stamp) continue;
    found->second.stamp = stamp;
    emit saved(path, found->second.archivePath, found->second.memberName);
  }
}

}  // namespace zen::explorer
