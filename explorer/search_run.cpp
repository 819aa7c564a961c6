/*
 * Runs one folder search on a thread of its own and drains its findings on the owner's thread. The
 * thread's callbacks queue hits and keep the latest progress under m_mutex. The 50 ms timer's
 * flush() swaps these out and emits them. Once flush() has seen m_done, it stops the timer, joins
 * the thread and emits finished() with whether the run was stopped.
 */
#include "explorer/search_run.h"

namespace zen::explorer {

SearchRun::SearchRun(QObject* parent) : QObject(parent) {
  m_timer.setInterval(50);
  connect(&m_timer, &QTimer::timeout, this, &SearchRun::flush);
}

SearchRun::~SearchRun() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

void SearchRun::start(const std::string& root, search::SearchQuery query, search::SearchLimits limits) {
  // Assigning to a joinable std::thread would terminate the program, so a run still going is
  // stopped and joined before the new one begins.
  if (m_thread.joinable()) {
    m_stop = true;
    m_thread.join();
  }
  m_stop = false;
  m_done = false;
  m_pending.clear();
  m_progress = {};
  m_thread = std::thread([this, root, query = std::move(query), limits] {
    search::FolderSearch::Callbacks callbacks;
    callbacks.hit = [this](search::SearchHit hit) {
      std::lock_guard lock(m_mutex);
      m_pending.push_back(std::move(hit));
    };
    callbacks.progress = [this](const search::SearchProgress& progress) {
      std::lock_guard lock(m_mutex);
      m_progress = progress;
    };
    search::FolderSearch(query, limits).run(root, callbacks, m_stop);
    m_done = true;
  });
  m_timer.start();
}

void SearchRun::stop() {
  if (!m_thread.joinable()) return;
  m_stop = true;
  std::lock_guard lock(m_mutex);
  m_pending.clear();
}

void SearchRun::flush() {
  const bool done = m_done.load();  // read first: everything the run found is queued by then
  std::vector<search::SearchHit> hits;
  search::SearchProgress progress;
  {
    std::lock_guard lock(m_mutex);
    hits.swap(m_pending);
    progress = m_progress;
  }
  // Hits that callbacks queued after stop() are dropped here, so none reach the window.
  if (m_stop) hits.clear();
  if (!hits.empty()) emit hitsArrived(hits);
  emit progressed(progress);
  if (!done) return;
  m_timer.stop();
  m_thread.join();
  emit finished(m_stop.load());
}

}  // namespace zen::explorer
