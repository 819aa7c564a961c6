#pragma once
// Runs the extraction script "_arcex_.bat" where no Windows command
// interpreter exists. It understands exactly the script's three line forms
// (see arcex_script.h): "cd" changes the folder the next lines work in, the
// archiver line runs the archiver directly with its two arguments (no
// shell), "Del" deletes the named wrapper. A line of any other form stops the
// run before anything runs, with a message naming the line.
//
// The run goes on in the background, one archiver at a time; finished()
// tells when it ended and what went wrong.

#include <QObject>
#include <QProcess>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace zen::explorer {

struct ScriptStep {
  enum Kind { Cd, Extract, Del } kind = Cd;
  std::string path;      // Cd: the folder; Extract: the archiver; Del: the file
  std::string argument;  // Extract: the ZIP wrapper's name
};

struct ParsedScript {
  std::vector<ScriptStep> steps;
  int foreignLine = 0;  // 1-based number of the first line of another form; 0 when none
  std::string foreignText;
};

ParsedScript parseScript(std::string_view bytes);

class ScriptRunner : public QObject {
  Q_OBJECT
 public:
  explicit ScriptRunner(QObject* parent = nullptr) : QObject(parent) {}
  ~ScriptRunner() override;

  // Reads and checks the script, then runs it in its own folder. A run still
  // going on is not disturbed: the new one waits its turn.
  void start(const QString& scriptPath);
  bool isRunning() const { return m_running; }

 signals:
  // The run ended; `message` is empty when every line ran as it should.
  void finished(const QString& message);

 private:
  void startNext();
  void runSteps();
  void end(const QString& message);
  void archiverDone(int exitCode, QProcess::ExitStatus status);

  std::vector<QString> m_queue;  // scripts waiting their turn
  std::vector<ScriptStep> m_steps;
  std::size_t m_next = 0;
  QString m_folder;
  QStringList m_failures;  // archiver runs that reported an error
  QProcess* m_process = nullptr;
  bool m_running = false;
};

}  // namespace zen::explorer
