#pragma once
// One folder search run for a window: the search (search/folder_search.h)
// works on a thread of its own and on the workers it starts; what it finds
// is queued and handed to the window's thread in batches, every 50 ms, so
// that the window stays responsive however fast results come.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "search/folder_search.h"

namespace zen::explorer {

class SearchRun final : public QObject {
  Q_OBJECT
 public:
  explicit SearchRun(QObject* parent = nullptr);
  ~SearchRun() override;  // stops the search and waits for its end

  // Starts searching `root`; a run still going is stopped first.
  void start(const std::string& root, search::SearchQuery query, search::SearchLimits limits = {});
  // Ends the run: no results are handed on after this, and finished() comes
  // once its threads are done (soon).
  void stop();
  bool running() const { return m_thread.joinable(); }

 signals:
  void hitsArrived(const std::vector<search::SearchHit>& hits);
  void progressed(const search::SearchProgress& progress);
  void finished(bool stopped);

 private:
  void flush();

  std::thread m_thread;
  std::atomic<bool> m_stop = false;
  std::atomic<bool> m_done = false;
  std::mutex m_mutex;  // guards the two below
  std::vector<search::SearchHit> m_pending;
  search::SearchProgress m_progress;
  QTimer m_timer;
};

}  // namespace zen::explorer
