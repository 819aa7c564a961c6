#pragma once
// How long a window's events wait, for the window benchmarks: a timer that
// should fire every 5 ms, and the longest gap between its ticks.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace zen::bench {

inline double msOf(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

class EventWaits {
 public:
  EventWaits() {
    m_ticker.setInterval(5);
    QObject::connect(&m_ticker, &QTimer::timeout, [this] { countStretch(); });
  }
  void start() {
    m_sinceTick.start();
    m_ticker.start();
  }
  // The longest wait so far; measuring starts afresh.
  double forget() {
    const double longest = m_longest;
    m_longest = 0;
    m_sinceTick.restart();
    return longest;
  }
  // Stops measuring, counting the stretch since the last tick too (the end
  // of the work measured), and gives the longest wait.
  double end() {
    countStretch();
    m_ticker.stop();
    return m_longest;
  }

 private:
  void countStretch() {
    m_longest = std::max(m_longest, msOf(m_sinceTick));
    m_sinceTick.restart();
  }

  QTimer m_ticker;
  QElapsedTimer m_sinceTick;
  double m_longest = 0;
};

}  // namespace zen::bench
