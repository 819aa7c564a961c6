#pragma once
// Edit > Find in folder: a window beside the explorer's that searches a
// folder tree, its loose files and the members of its archives, by name,
// class and content (search/folder_search.h). Results come in while the
// search runs; activating one tells the explorer to show it (hitActivated),
// and "Extract found" writes the chosen ones, decoded, into a folder.
// Only adapts: the search, the queries and the writing are the search
// library's, the batching SearchRun's.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "explorer/search_hits_model.h"
#include "explorer/search_run.h"
#include "search/search_query.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace zen::explorer {

class FindInFolder final : public QDialog {
  Q_OBJECT
 public:
  explicit FindInFolder(QWidget* parent = nullptr);

  // The folder the next search starts from, as the file system's bytes.
  void setFolder(const std::string& folder);
  // Asks where "Extract found" writes (tests); a folder dialog when unset.
  void setFolderChooser(std::function<QString()> chooser) { m_chooseFolder = std::move(chooser); }

  // Starts a search with the fields as they are; false, saying why in the
  // status line, when a field cannot be read.
  bool find();
  void stop() { m_run.stop(); }
  void extractFound();

  QLineEdit* nameField() const { return m_name; }
  QComboBox* classBox() const { return m_class; }
  QLineEdit* contentField() const { return m_content; }
  QCheckBox* hexBox() const { return m_hex; }
  QLineEdit* folderField() const { return m_folder; }
  QPushButton* findButton() const { return m_find; }
  QPushButton* stopButton() const { return m_stop; }
  QPushButton* extractButton() const { return m_extract; }
  QProgressBar* progressBar() const { return m_progress; }
  QLabel* statusLine() const { return m_status; }
  QTreeView* resultsView() const { return m_results; }
  const SearchHitsModel& hits() const { return m_hits; }
  SearchRun& run() { return m_run; }

 signals:
  void hitActivated(const search::SearchHit& hit);

 private:
  // The query the fields give; none (the status line says why) when one is wrong.
  std::optional<search::SearchQuery> query();
  std::string folder() const;
  void showProgress(const search::SearchProgress& progress);
  void finished(bool stopped);

  QLineEdit* m_name;
  QComboBox* m_class;
  QLineEdit* m_content;
  QCheckBox* m_hex;
  QLineEdit* m_folder;
  QPushButton* m_find;
  QPushButton* m_stop;
  QPushButton* m_extract;
  QProgressBar* m_progress;
  QLabel* m_status;
  QTreeView* m_results;
  SearchHitsModel m_hits;
  SearchRun m_run;
  std::string m_nativeFolder;  // what the folder field shows, as bytes
  search::SearchProgress m_lastProgress;
  std::function<QString()> m_chooseFolder;
};

}  // namespace zen::explorer
