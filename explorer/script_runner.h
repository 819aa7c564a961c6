#pragma once
// Runs the extraction script "_arcex_.bat" where no Windows command
// interpreter exists. It understands exactly the script's three line forms
// (see arcex_script.h): "cd" changes the folder the next lines work in, the
// archiver line runs the archiver directly with its two arguments (no
// shell), "Del" deletes the named wrapper. A line of any other form stops the
// run before anything runs, with a message naming the line.
//
// Paths and wrapper names are the script's bytes. A wrapper whose name the
// system's text cannot carry to the archiver (a Latin-1 member name) is
// handed over under a temporary name of plain letters in the same folder
// and given its own name back afterwards, so the Del line finds it.
//
// The run goes on in the background, one archiver at a time; finished()
// tells when it ended, how many members were extracted where and what went
// wrong. While a run goes on the application does not quit: closing the
// last window lets it end first, as the script's own process would.

#include <QEventLoopLocker>
#include <QObject>
#include <QProcess>
#include <QString>
#include <memory>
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

  // Reads and checks the script, then runs it in its own folder.
  // `membersInPlace` counts the members already extracted beside it (stored
  // ones, which need no script line). A run still going on is not
  // disturbed: the new one waits its turn.
  void start(const QString& scriptPath, int membersInPlace = 0);
  bool isRunning() const { return m_running; }

 signals:
  // The run ended: `report` says how many members were extracted and into
  // which folder, then, when `failed`, what went wrong.
  void finished(const QString& report, bool failed);

 private:
  struct Queued {
    QString scriptPath;
    int membersInPlace = 0;
  };
  void startNext();
  void runSteps();
  bool startArchiver(const ScriptStep& step);
  void restoreWrapperName();
  void end(const QString& problem);
  void archiverDone(int exitCode, QProcess::ExitStatus status);
  std::string inFolder(const std::string& name) const;

  std::vector<Queued> m_queue;  // scripts waiting their turn
  std::vector<ScriptStep> m_steps;
  std::size_t m_next = 0;
  std::string m_folder;         // the folder the lines work in, as bytes
  int m_extracted = 0;          // members in place plus wrappers unpacked
  std::string m_wrapper;        // the wrapper the archiver works on
  std::string m_temporaryName;  // its name meanwhile, when it had to change
  QStringList m_failures;       // wrappers not unpacked (member names read as Latin-1)
  QProcess* m_process = nullptr;
  bool m_running = false;
  std::unique_ptr<QEventLoopLocker> m_keepAlive;  // held while a run goes on
};

}  // namespace zen::explorer
