/*
 * Classifies every member-list row by its first bytes and a name, on a worker thread.
 * findCategories opens the archive once and takes each row's head either from its own file or by
 * decoding the start of its archive entry. MemberCategories runs that on a one-thread pool. Each
 * start cancels the previous job through a shared stop flag and a job counter. The result comes
 * back to the object's thread as a queued call that drops stale jobs.
 */
#include "explorer/member_categories.h"

#include <unistd.h>

#include <cstdio>

#include "archive/member_decoding.h"
#include "core/file_kind.h"
#include "core/regular_file.h"
#include "explorer/file_classification.h"

namespace zen::explorer {

std::vector<core::FileCategory> findCategories(const std::string& archivePath, const std::vector<CategorySource>& rows,
                                               const std::atomic<bool>& stop) {
  std::vector<core::FileCategory> categories(rows.size(), core::FileCategory::Other);
  std::uint64_t archiveSize = 0;
  const int fd = core::openRegularFile(archivePath, &archiveSize);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> archive(fd < 0 ? nullptr : ::fdopen(fd, "rb"), &std::fclose);
  // When fdopen fails the descriptor is still open and owned by nobody, so it is closed here; rows
  // with an archive entry then stay Other, while rows backed by a file are still classified.
  if (fd >= 0 && !archive) ::close(fd);
  for (std::size_t i = 0; i < rows.size() && !stop; ++i) {
    const CategorySource& row = rows[i];
    std::vector<std::uint8_t> head;
    if (!row.file.empty()) head = fileHead(row.file);
    else if (row.entry && archive) archive::decodeMemberHead(archive.get(), archiveSize, *row.entry, core::kClassifyHeadSize, head);
    else continue;
    categories[i] = core::fileCategory(head, row.name);
  }
  return categories;
}

// One thread means a new job queues behind the one being cancelled, which stops at its next row
// check.
MemberCategories::MemberCategories(QObject* parent) : QObject(parent) { m_pool.setMaxThreadCount(1); }

MemberCategories::~MemberCategories() {
  cancel();
  m_pool.waitForDone();
}

void MemberCategories::cancel() {
  // The old task holds its own copy of the shared flag, so setting it here reaches that task even
  // after m_stop is reset.
  if (m_stop) *m_stop = true;
  m_stop.reset();
  // Bumping the counter makes the queued result of any earlier job fail the check in the posted
  // call.
  ++m_job;
  m_running = false;
}

void MemberCategories::start(const std::string& archivePath, std::vector<CategorySource> rows) {
  cancel();
  m_stop = std::make_shared<std::atomic<bool>>(false);
  m_running = true;
  m_pool.start([this, job = m_job, archivePath, rows = std::move(rows), stop = m_stop] {
    if (*stop) return;
    std::vector<core::FileCategory> categories = findCategories(archivePath, rows, *stop);
    if (*stop) return;
    QMetaObject::invokeMethod(
        this, [this, job, categories = std::move(categories)]() mutable {
          if (job != m_job) return;  // started again since
          m_running = false;
          emit found(std::move(categories));
        }, Qt::QueuedConnection);
  });
}

}  // namespace zen::explorer
