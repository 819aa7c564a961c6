#include "explorer/script_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "explorer/arcex_script.h"
#include "qtports/qt_text.h"

namespace zen::explorer {

using qtports::fromLatin1;
using qtports::fromPath;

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
  // The program is ending: an archiver still running is left to finish on its own.
  if (m_process) m_process->disconnect(this);
}

void ScriptRunner::start(const QString& scriptPath) {
  m_queue.push_back(scriptPath);
  if (!m_running) startNext();
}

void ScriptRunner::startNext() {
  if (m_queue.empty()) return;
  const QString scriptPath = m_queue.front();
  m_queue.erase(m_queue.begin());
  m_running = true;
  m_steps.clear();
  m_next = 0;
  m_failures.clear();
  m_folder = QFileInfo(scriptPath).absolutePath();

  QFile file(scriptPath);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxScriptSize) {
    end("The script " + scriptPath + " cannot be read.");
    return;
  }
  const QByteArray bytes = file.read(kMaxScriptSize);
  ParsedScript parsed = parseScript(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (parsed.foreignLine) {
    end(QString("The script %1 was not run: its line %2 is not a line the script runner knows:\r\n%3")
            .arg(scriptPath)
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
        const QString folder = QDir(m_folder).absoluteFilePath(fromPath(step.path));
        if (!QFileInfo(folder).isDir()) {
          end("The script stopped: the folder " + folder + " does not exist.");
          return;
        }
        m_folder = folder;
        break;
      }
      case ScriptStep::Del:
        QFile::remove(QDir(m_folder).filePath(fromPath(step.path)));  // a link goes, never its target
        break;
      case ScriptStep::Extract:
        m_process = new QProcess(this);
        m_process->setProgram(fromPath(step.path));
        m_process->setArguments({"-Extract", fromPath(step.argument)});
        m_process->setWorkingDirectory(m_folder);
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
        connect(m_process, &QProcess::finished, this, &ScriptRunner::archiverDone);
        connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
          if (error != QProcess::FailedToStart) return;
          const QString program = m_process->program();
          m_process->deleteLater();
          m_process = nullptr;
          end("The script stopped: the archiver " + program + " cannot be started.");
        });
        m_process->start();
        return;  // goes on when the archiver has finished
    }
  }
  end(m_failures.isEmpty() ? QString() : "The archiver reported an error for: " + m_failures.join(", "));
}

void ScriptRunner::archiverDone(int exitCode, QProcess::ExitStatus status) {
  if (exitCode != 0 || status != QProcess::NormalExit) m_failures << m_process->arguments().value(1);
  m_process->deleteLater();
  m_process = nullptr;
  runSteps();
}

void ScriptRunner::end(const QString& message) {
  m_running = false;
  m_steps.clear();
  emit finished(message);
  startNext();
}

}  // namespace zen::explorer
