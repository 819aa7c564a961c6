#pragma once
// Tools > Scan for resources: a window beside the main one listing every
// resource header found inside a file or member (offset, class, the length
// it claims). The scan runs off the window's thread with a progress bar and
// Stop; each hit can be previewed, opened as any handler, or saved as a file.
// The bytes of a hit shown go to the main window cut into a file in memory.

#include <QDialog>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "convert/resource_scan.h"
#include "core/ports/handler_services.h"
#include "explorer/memory_file.h"
#include "explorer/open_as_kinds.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;

namespace zen::explorer {

class ResourceScanDialog : public QDialog {
  Q_OBJECT
 public:
  // The largest hit cut into memory to be shown; a larger one can be saved.
  static constexpr std::uint64_t kMaxShownBytes = std::uint64_t{256} << 20;

  // `services`: the save dialog and the messages of the main window.
  explicit ResourceScanDialog(core::HandlerServices services, QWidget* parent = nullptr);
  ~ResourceScanDialog() override;

  // Starts scanning the file at `path` (`name` names it to the user); a scan
  // running is stopped first. False, saying why, when it cannot be read.
  bool scan(const std::string& path, const std::string& name);
  void stop();
  bool scanning() const { return m_run.valid(); }
  const convert::ResourceScan& result() const { return m_result; }

  QTableView* hitsView() const { return m_view; }
  QProgressBar* progressBar() const { return m_progress; }
  QLabel* statusLabel() const { return m_status; }
  QPushButton* previewButton() const { return m_preview; }
  QPushButton* openAsButton() const { return m_openAs; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* stopButton() const { return m_stop; }

  // The selected hit: previewed as its class shows, opened as `kind`, or saved.
  void previewSelected();
  void openSelectedAs(OpenAsKind kind);
  bool saveSelected();

 signals:
  // A hit's bytes to be shown as `kind`: `file` holds them, `name` names them.
  void showRequested(const zen::explorer::SharedFd& file, const QString& name, zen::explorer::OpenAsKind kind);
  void scanFinished();

 private:
  struct Progress {
    std::atomic<std::uint64_t> scanned{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> stop{false};
  };
  void poll();
  void showResult();
  void updateButtons();
  std::optional<convert::ResourceHit> selectedHit(std::uint64_t& bytes) const;
  std::string hitName(const convert::ResourceHit& hit) const;

  core::HandlerServices m_services;
  int m_fd = -1;  // the scanned file, read again to cut or save a hit
  std::uint64_t m_size = 0;
  std::string m_name;
  std::shared_ptr<Progress> m_progressState;
  std::future<convert::ResourceScan> m_run;
  convert::ResourceScan m_result;

  QTableView* m_view = nullptr;
  QStandardItemModel* m_model = nullptr;
  QProgressBar* m_progress = nullptr;
  QLabel* m_status = nullptr;
  QPushButton* m_preview = nullptr;
  QPushButton* m_openAs = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_stop = nullptr;
  QTimer* m_poll = nullptr;
};

}  // namespace zen::explorer
