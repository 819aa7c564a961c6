#pragma once
// The category of every row of the member list, for the filter's class
// choice: each member's first bytes decoded (only those) from the archive,
// read once from start to end off the user-interface thread; a member with
// unsaved new content from a file is told by that file's first bytes.

#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/pak_directory.h"
#include "core/file_category.h"

namespace zen::explorer {

struct CategorySource {
  std::string name;
  std::optional<archive::PakEntry> entry;  // where its bytes lie in the archive
  std::string file;                        // or the file its new content comes from
};

// One category for each of `rows`, in order: Other for a row whose bytes
// cannot be read. Stops early (the rest Other) when `stop` is set.
std::vector<core::FileCategory> findCategories(const std::string& archivePath, const std::vector<CategorySource>& rows,
                                               const std::atomic<bool>& stop);

class MemberCategories final : public QObject {
  Q_OBJECT
 public:
  explicit MemberCategories(QObject* parent = nullptr);
  ~MemberCategories() override;  // stops the work and waits for it

  // Starts finding the categories of `rows`, forgetting any work before.
  void start(const std::string& archivePath, std::vector<CategorySource> rows);
  void cancel();
  bool running() const { return m_running; }

 signals:
  // The categories of the rows last started, in their order.
  void found(std::vector<core::FileCategory> categories);

 private:
  QThreadPool m_pool;
  std::uint64_t m_job = 0;
  std::shared_ptr<std::atomic<bool>> m_stop;
  bool m_running = false;
};

}  // namespace zen::explorer
