#include "viewer/qt_progress.h"

#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zen::viewer {

void QtProgress::beginLoad() {
  m_steps = std::max(1, m_bar.width());
  m_maximum = m_bar.maximum();
  m_shownStep = -1;
  m_stop = false;
}

void QtProgress::setMaximum(int maximum) {
  m_maximum = maximum;
  m_shownStep = -1;
  post(maximum, -1);
}

void QtProgress::setValue(int value) {
  const long step = m_maximum > 0 ? static_cast<long>(static_cast<long long>(value) * m_steps / m_maximum) : 0;
  if (step == m_shownStep) return;
  m_shownStep = step;
  post(-1, value);
}

int QtProgress::startProcess(const std::function<int()>& start) {
  if (QThread::currentThread() == m_bar.thread()) return start();
  // The request is shared: the bar's thread may come to it after this thread
  // gave up (the load was stopped), and then does nothing.
  struct Request {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false, abandoned = false;
    int result = -1, error = 0;
  };
  auto request = std::make_shared<Request>();
  QMetaObject::invokeMethod(
      &m_bar,
      [request, start] {
        std::lock_guard lock(request->mutex);
        if (request->abandoned) return;
        request->result = start();
        request->error = errno;
        request->finished = true;
        request->done.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(request->mutex);
  while (!request->finished) {
    if (m_stop) {
      request->abandoned = true;
      errno = ECANCELED;
      return -1;
    }
    request->done.wait_for(lock, std::chrono::milliseconds(20));
  }
  errno = request->error;
  return request->result;
}

// A maximum or a value (-1: unchanged) for the bar, on its own thread; what
// is still on its way when the bar goes is dropped with it.
void QtProgress::post(int maximum, int value) {
  QProgressBar* bar = &m_bar;
  QMetaObject::invokeMethod(
      bar,
      [bar, maximum, value] {
        if (maximum >= 0) bar->setMaximum(maximum);
        if (value >= 0) bar->setValue(value);
      },
      Qt::QueuedConnection);
}

}  // namespace zen::viewer
