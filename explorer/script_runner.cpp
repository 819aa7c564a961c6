#include "explorer/script_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "explorer/arcex_script.h"
#include "qtports/qt_text.h"

namespace zen::explorer {

using qtports::fromLatin1;
using qtports::fromPath;
using qtports::toPath;

namespace {

// A script longer than this was not written by the script window.
constexpr qint64 kMaxScriptSize = 64 * 1024 * 1024;

// Takes `prefix` off the front of `line`.
bool take(std::string_view& line, std::string_view prefix) {
  if (!line.starts_with(prefix)) return false;
  line.remove_prefix(prefix.size());
  return true;
}

// A quoted text up to the next quotation mark, taken off the front.
bool takeQuoted(std::string_view& line, std::string& text) {
  if (!take(line, "\"")) return false;
  const auto end = line.find('"');
  if (end == std::string_view::npos) return false;
  text = line.substr(0, end);
  line.remove_prefix(end + 1);
  return isScriptSafeText(text);
}

// The wrapper name of an archiver or Del line: a safe member name + ".zip".
bool isWrapperName(const std::string& name) {
  return name.size() > 4 && name.ends_with(".zip") && isScriptSafeName(std::string_view(name).substr(0, name.size() - 4));
}

bool parseLine(std::string_view line, ScriptStep& step) {
  std::string a, b;
  if (take(line, "cd ")) {
    step = {ScriptStep::Cd, {}, {}};
    return takeQuoted(line, step.path) && !step.path.empty() && line.empty();
  }
  if (take(line, "Del ")) {
    step = {ScriptStep::Del, {}, {}};
    return takeQuoted(line, step.path) && isWrapperName(step.path) && line.empty();
  }
  if (take(line, "cmd /c ") || take(line, "command /c ")) {
    step = {ScriptStep::Extract, {}, {}};
    return takeQuoted(line, step.path) && !step.path.empty() && take(line, " -Extract ") &&
           takeQuoted(line, step.argument) && isWrapperName(step.argument) && line.empty();
  }
  return false;
}

// True when the bytes come back unchanged from the system's text, the form
// in which QProcess hands them on.
bool isLosslessText(const std::string& bytes) { return toPath(fromPath(bytes)) == bytes; }

// Renames, never replacing what already has the new name.
bool renameWithoutReplacing(const std::string& from, const std::string& to, std::string& why) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL && ::link(from.c_str(), to.c_str()) == 0) {  // a file system without the flag
    ::unlink(from.c_str());
    return true;
  }
  why = std::strerror(errno);
  return false;
}

// Gives the file `path` a free name of plain letters in its folder: that
// name, or empty with the reason.
std::string renameToTemporary(const std::string& path, std::string& why) {
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  for (int n = 1; n <= 100; ++n) {
    const std::string name = "_arcex_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".zip";
    if (renameWithoutReplacing(path, folder + name, why)) return name;
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

ParsedScript parseScript(std::string_view bytes) {
  ParsedScript parsed;
  int number = 0;
  while (!bytes.empty()) {
    ++number;
    const auto end = bytes.find("\r\n");
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 2);
    ScriptStep step;
    if (!parseLine(line, step)) {
      parsed.steps.clear();
      parsed.foreignLine = number;
      parsed.foreignText = line;
      return parsed;
    }
    parsed.steps.push_back(std::move(step));
  }
  return parsed;
}

ScriptRunner::~ScriptRunner() {
  // Reached during a run only when the program ends without its event loop
  // (a run keeps the application alive): the archiver in progress is stopped.
  if (m_process) m_process->disconnect(this);
}

void ScriptRunner::start(const QString& scriptPath, int membersInPlace) {
  m_queue.push_back({scriptPath, membersInPlace});
  if (!m_running) startNext();
}

std::string ScriptRunner::inFolder(const std::string& name) const {
  return m_folder.ends_with('/') ? m_folder + name : m_folder + "/" + name;
}

void ScriptRunner::startNext() {
  if (m_queue.empty()) return;
  const Queued next = m_queue.front();
  m_queue.erase(m_queue.begin());
  m_running = true;
  if (!m_keepAlive) m_keepAlive = std::make_unique<QEventLoopLocker>();
  m_steps.clear();
  m_next = 0;
  m_failures.clear();
  m_extracted = next.membersInPlace;
  m_folder = toPath(QFileInfo(next.scriptPath).absolutePath());

  QFile file(next.scriptPath);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxScriptSize) {
    end("The script " + next.scriptPath + " cannot be read.");
    return;
  }
  const QByteArray bytes = file.read(kMaxScriptSize);
  ParsedScript parsed = parseScript(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (parsed.foreignLine) {
    end(QString("The script %1 was not run: its line %2 is not a line the script runner knows:\r\n%3")
            .arg(next.scriptPath)
            .arg(parsed.foreignLine)
            .arg(fromLatin1(parsed.foreignText)));
    return;
  }
  m_steps = std::move(parsed.steps);
  runSteps();
}

void ScriptRunner::runSteps() {
  while (m_next < m_steps.size()) {
    const ScriptStep& step = m_steps[m_next++];
    switch (step.kind) {
      case ScriptStep::Cd: {
        const std::string folder = step.path.starts_with('/') ? step.path : inFolder(step.path);
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
          end("The script stopped: the folder " + fromPath(folder) + " does not exist.");
          return;
        }
        m_folder = folder;
        break;
      }
      case ScriptStep::Del: {
        std::error_code error;
        std::filesystem::remove(inFolder(step.path), error);  // a link goes, never its target
        break;
      }
      case ScriptStep::Extract:
        if (startArchiver(step)) return;  // goes on when the archiver has finished
        break;                            // the wrapper could not be handed over: said at the end
    }
  }
  end(m_failures.isEmpty() ? QString() : "The archiver reported an error for: " + m_failures.join(", "));
}

// False when the wrapper cannot be handed over and the run goes on with
// the next line; true when the archiver runs, or the run has ended.
bool ScriptRunner::startArchiver(const ScriptStep& step) {
  // The archiver's program, folder and argument cross into QProcess as text.
  if (!isLosslessText(step.path)) {
    end("The script stopped: the archiver " + fromPath(step.path) + " cannot be started.");
    return true;
  }
  if (!isLosslessText(m_folder)) {
    end("The script stopped: the folder " + fromPath(m_folder) + " cannot be handed to the archiver.");
    return true;
  }
  m_wrapper = step.argument;
  m_temporaryName.clear();
  std::string argument = m_wrapper;
  if (!isLosslessText(m_wrapper)) {
    std::string why;
    m_temporaryName = renameToTemporary(inFolder(m_wrapper), why);
    if (m_temporaryName.empty()) {
      m_failures << fromLatin1(m_wrapper) + " (" + fromLatin1(why) + ")";
      return false;
    }
    argument = m_temporaryName;
  }
  m_process = new QProcess(this);
  m_process->setProgram(fromPath(step.path));
  m_process->setArguments({"-Extract", fromPath(argument)});
  m_process->setWorkingDirectory(fromPath(m_folder));
  // Nothing to read: an archiver that asks a question ends instead of
  // waiting for an answer that never comes.
  m_process->setStandardInputFile(QProcess::nullDevice());
  m_process->setStandardOutputFile(QProcess::nullDevice());
  m_process->setStandardErrorFile(QProcess::nullDevice());
  connect(m_process, &QProcess::finished, this, &ScriptRunner::archiverDone);
  connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    const QString program = m_process->program();
    m_process->deleteLater();
    m_process = nullptr;
    restoreWrapperName();
    end("The script stopped: the archiver " + program + " cannot be started.");
  });
  m_process->start();
  return true;
}

void ScriptRunner::restoreWrapperName() {
  if (m_temporaryName.empty()) return;
  std::string why;
  std::error_code error;
  // Nothing to do when the archiver took the wrapper away; kept under the
  // temporary name, and said, when its own name has been taken meanwhile.
  if (std::filesystem::symlink_status(inFolder(m_temporaryName), error).type() != std::filesystem::file_type::not_found &&
      !renameWithoutReplacing(inFolder(m_temporaryName), inFolder(m_wrapper), why))
    m_failures << fromLatin1(m_wrapper) + " (left as " + fromPath(m_temporaryName) + ": " + fromLatin1(why) + ")";
  m_temporaryName.clear();
}

void ScriptRunner::archiverDone(int exitCode, QProcess::ExitStatus status) {
  if (exitCode != 0 || status != QProcess::NormalExit)
    m_failures << fromLatin1(m_wrapper);
  else
    ++m_extracted;
  m_process->deleteLater();
  m_process = nullptr;
  restoreWrapperName();
  runSteps();
}

void ScriptRunner::end(const QString& problem) {
  m_running = false;
  m_steps.clear();
  QString report = QString("%1 member(s) extracted into %2.").arg(m_extracted).arg(fromPath(m_folder));
  if (!problem.isEmpty()) report += "\r\n" + problem;
  emit finished(report, !problem.isEmpty());
  startNext();
  if (!m_running) m_keepAlive.reset();  // the application may quit now
}

}  // namespace zen::explorer
