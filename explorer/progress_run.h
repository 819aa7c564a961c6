#pragma once
// Long work off the window's thread behind a progress dialog that can
// cancel it; the window stays drawn and answering meanwhile.

#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace zen::explorer {

// Runs `work` on a worker thread while a progress dialog shows how many of
// `total` items are done (a busy bar when the total is not known, with the
// count in the text unless `done` is empty); Cancel sets `stop`, and the
// work is awaited whatever happens.
template <typename Result>
Result runWithProgress(QWidget* parent, const QString& title, const QString& text, int total,
                       const std::shared_ptr<std::atomic<bool>>& stop,
                       const std::function<std::uint64_t()>& done, std::function<Result()> work) {
  std::future<Result> run = std::async(std::launch::async, std::move(work));
  QProgressDialog progress(text, "Cancel", 0, total, parent);
  progress.setWindowTitle(title);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  QObject::connect(&progress, &QProgressDialog::canceled, parent, [stop] { *stop = true; });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, parent, [&] {
    if (total > 0 && done) progress.setValue(static_cast<int>(done()));
    else if (done) progress.setLabelText(text + QString(" %1 done").arg(done()));
    if (run.wait_for(std::chrono::seconds(0)) == std::future_status::ready) progress.reset();
  });
  poll.start(50);
  if (run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) progress.exec();
  poll.stop();
  return run.get();  // a cancelled run ends at its next block or file
}

}  // namespace zen::explorer
