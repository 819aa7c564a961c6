/*
 * Scans a file for resource headers on a background thread, lists each hit in a table, and cuts a
 * chosen hit's bytes out for preview, open-as or saving. scan() opens the file, keeps its
 * descriptor in m_fd and starts std::async over a duplicate of it. The worker reports progress
 * only through the atomics of a shared Progress object. A 50 ms timer reads those atomics in
 * poll(), which collects the result once the future is ready and fills the model in showResult().
 * While m_run holds a future, selectedHit refuses and the hit buttons stay disabled, so m_result
 * is read only after the scan has ended.
 */
#include "explorer/resource_scan_dialog.h"

#include <unistd.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <vector>

#include "core/output_file.h"
#include "core/read_only_file.h"
#include "core/regular_file.h"
#include "explorer/qt_ports.h"

namespace zen::explorer {
namespace {

// The progress bar counts in units of this many bytes, so that any file
// size fits its int range.
constexpr int kProgressSteps = 1000;

// Pads to at least eight hex digits in upper case: 4096 becomes "0x00001000". toUpper also raises
// the x, so replace lowers it again.
QString hexOffset(std::uint64_t offset) { return QString("0x%1").arg(offset, 8, 16, QChar('0')).toUpper().replace("0X", "0x"); }

QString className(std::uint32_t classId) {
  const core::ResourceClass* row = core::findClass(classId);
  // A class id with no registry row shows as bare lowercase hex, so 0x1a2b shows as "1a2b".
  return row ? QString::fromLatin1(row->name.data(), static_cast<int>(row->name.size())) : QString::number(classId, 16);
}

}  // namespace

ResourceScanDialog::ResourceScanDialog(core::HandlerServices services, QWidget* parent)
    : QDialog(parent), m_services(services) {
  setWindowTitle("Scan for resources");
  setAccessibleName("Scan for resources");
  setModal(false);

  // The three columns match the row that showResult builds: offset, class name, claimed length.
  m_model = new QStandardItemModel(0, 3, this);
  m_model->setHorizontalHeaderLabels({"Offset", "Class", "Claimed length"});
  m_view = new QTableView(this);
  m_view->setAccessibleName("Resources found");
  m_view->setModel(m_model);
  m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_view->setSelectionMode(QAbstractItemView::SingleSelection);
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_view->verticalHeader()->hide();
  m_view->horizontalHeader()->setStretchLastSection(true);
  // A double-click does the same as the Preview button.
  connect(m_view, &QAbstractItemView::doubleClicked, this, &ResourceScanDialog::previewSelected);

  m_progress = new QProgressBar(this);
  m_progress->setAccessibleName("Scan progress");
  m_progress->setRange(0, kProgressSteps);
  m_status = new QLabel(this);
  m_status->setTextFormat(Qt::PlainText);
  m_status->setAccessibleName("Scan status");

  m_preview = new QPushButton("&Preview", this);
  m_openAs = new QPushButton("Open &as", this);
  m_save = new QPushButton("&Save as ...", this);
  m_stop = new QPushButton("S&top", this);
  auto* kinds = new QMenu(m_openAs);
  for (const OpenAsHandler& handler : kOpenAsHandlers) {
    QAction* action = kinds->addAction(QString::fromLatin1(handler.menuText.data(), static_cast<int>(handler.menuText.size())));
    // The kind is captured by value, so each menu action opens the selection as its own handler
    // kind.
    connect(action, &QAction::triggered, this, [this, kind = handler.kind] { openSelectedAs(kind); });
  }
  m_openAs->setMenu(kinds);
  connect(m_preview, &QPushButton::clicked, this, &ResourceScanDialog::previewSelected);
  connect(m_save, &QPushButton::clicked, this, &ResourceScanDialog::saveSelected);
  connect(m_stop, &QPushButton::clicked, this, &ResourceScanDialog::stop);
  connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ResourceScanDialog::updateButtons);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {m_preview, m_openAs, m_save}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(m_stop);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_view);
  layout->addWidget(m_progress);
  layout->addWidget(m_status);
  layout->addLayout(buttons);
  resize(520, 360);

  m_poll = new QTimer(this);
  // Widgets are updated only here on the window's thread; the worker only writes the shared
  // atomics. The timer starts only in scan.
  m_poll->setInterval(50);
  connect(m_poll, &QTimer::timeout, this, &ResourceScanDialog::poll);
  updateButtons();
}

ResourceScanDialog::~ResourceScanDialog() {
  // The stop flag is set before waiting, so the progress callback returns false and the worker
  // ends early instead of reading to the end of the file.
  if (m_progressState) m_progressState->stop = true;
  if (m_run.valid()) m_run.wait();
  if (m_fd >= 0) ::close(m_fd);
}

bool ResourceScanDialog::scan(const std::string& path, const std::string& name) {
  // A running scan is stopped and awaited before anything is reset, so its hits never land in the
  // new table. Assigning an empty future makes scanning() false.
  if (m_run.valid()) {
    m_progressState->stop = true;
    m_run.wait();
    m_run = {};
  }
  if (m_fd >= 0) ::close(m_fd);
  m_result = {};
  m_model->removeRows(0, m_model->rowCount());
  m_name = name;
  // openRegularFile also stores the file size in m_size, which bounds the last hit's length.
  m_fd = core::openRegularFile(path, &m_size);
  auto source = std::make_shared<core::ReadOnlyFile>();
  // The worker reads through its own duplicate, which leaves m_fd for pread and copyFrom. On
  // failure the table stays empty and the hit buttons stay disabled.
  if (m_fd < 0 || source->openDuplicate(m_fd) != 0) {
    m_status->setText(fromLatin1(name) + " cannot be read");
    updateButtons();
    return false;
  }
  setWindowTitle("Scan for resources - " + fromLatin1(name));
  m_status->setText("Scanning " + fromLatin1(name) + " ...");
  m_progress->setValue(0);
  auto state = std::make_shared<Progress>();
  m_progressState = state;
  // source and state are captured by shared_ptr, so they stay alive for the worker even after a
  // later scan replaces m_progressState.
  m_run = std::async(std::launch::async, [source, state] {
    return convert::scanForResources(*source, [state](std::uint64_t scanned, std::uint64_t total) {
      state->scanned = scanned;
      state->total = total;
      return !state->stop;
    });
  });
  m_poll->start();
  updateButtons();
  return true;
}

void ResourceScanDialog::stop() {
  if (m_progressState) m_progressState->stop = true;
}

void ResourceScanDialog::poll() {
  if (!m_run.valid()) return;
  const std::uint64_t total = m_progressState->total;
  // Scaled to kProgressSteps: 250 MB scanned of 1000 MB sets the bar to 250.
  if (total > 0) m_progress->setValue(static_cast<int>(m_progressState->scanned * kProgressSteps / total));
  // The zero wait only checks, so poll returns at once while the worker still runs.
  if (m_run.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  m_poll->stop();
  // get() consumes the future and leaves m_run invalid, which ends scanning() and lets
  // updateButtons enable the hit buttons.
  m_result = m_run.get();
  showResult();
  emit scanFinished();
}

void ResourceScanDialog::showResult() {
  for (const convert::ResourceHit& hit : m_result.hits) {
    QList<QStandardItem*> row{new QStandardItem(hexOffset(hit.offset)), new QStandardItem(className(hit.classId)),
                              new QStandardItem(hit.claimedLength ? QString::number(*hit.claimedLength) : "unknown")};
    m_model->appendRow(row);
  }
  // A stopped scan leaves the bar where it stopped; a finished scan fills it.
  if (!m_result.stopped) m_progress->setValue(kProgressSteps);
  QString text = QString("%1 resource header(s) found").arg(m_result.hits.size());
  if (m_result.stopped) text += ", stopped before the end";
  if (m_result.tooManyHits) text += QString(", the first %1 only").arg(convert::kMaxScanHits);
  m_status->setText(text);
  // Selecting the first row triggers updateButtons through selectionChanged. The explicit call
  // below covers an empty result.
  if (!m_result.hits.empty()) m_view->selectRow(0);
  updateButtons();
}

void ResourceScanDialog::updateButtons() {
  // The hit buttons need a finished scan and a selected row; Stop is enabled only while a scan
  // runs.
  const bool chosen = !m_run.valid() && m_view->selectionModel()->hasSelection();
  for (QPushButton* button : {m_preview, m_openAs, m_save}) button->setEnabled(chosen);
  m_stop->setEnabled(m_run.valid());
}

std::optional<convert::ResourceHit> ResourceScanDialog::selectedHit(std::uint64_t& bytes) const {
  const QModelIndexList rows = m_view->selectionModel()->selectedRows();
  if (m_run.valid() || rows.isEmpty() || m_fd < 0) return std::nullopt;
  const auto row = static_cast<std::size_t>(rows.first().row());
  if (row >= m_result.hits.size()) return std::nullopt;
  // A hit ends at the next hit's offset, or at the file size for the last row. For hits at 0x100
  // and 0x500, the first gets next = 0x500, and bytesToTake weighs that against the claimed
  // length. Row numbers index m_result.hits directly because showResult appends rows in order.
  const std::uint64_t next = row + 1 < m_result.hits.size() ? m_result.hits[row + 1].offset : m_size;
  bytes = convert::bytesToTake(m_result.hits[row], next, m_size);
  return m_result.hits[row];
}

std::string ResourceScanDialog::hitName(const convert::ResourceHit& hit) const {
  const core::ResourceClass* row = core::findClass(hit.classId);
  // The scanned name's stem, the hex offset and the class extension: a hit at 0x200 in "rose.pak"
  // with extension "btm" becomes "rose_0x00000200.btm". Unknown classes get ".dat".
  return std::filesystem::path(m_name).stem().string() + "_" + hexOffset(hit.offset).toStdString() + "." +
         std::string(row ? row->extension : "dat");
}

void ResourceScanDialog::previewSelected() {
  std::uint64_t bytes = 0;
  // Preview is open-as with the kind that the hit's class maps to.
  if (const auto hit = selectedHit(bytes)) openSelectedAs(openAsKindOfClass(hit->classId));
}

void ResourceScanDialog::openSelectedAs(OpenAsKind kind) {
  std::uint64_t bytes = 0;
  const auto hit = selectedHit(bytes);
  if (!hit) return;
  // Hits over kMaxShownBytes (256 MiB) are refused here, while saveSelected copies them without
  // this limit.
  if (bytes > kMaxShownBytes) {
    m_status->setText(QString("The resource is too large to show (over %1 MiB); save it as a file").arg(kMaxShownBytes >> 20));
    return;
  }
  std::vector<std::uint8_t> cut(static_cast<std::size_t>(bytes));
  // pread reads at the hit's offset without moving the descriptor's position, and a short read
  // fails the check below. An empty cut skips the read.
  const ssize_t got = cut.empty() ? 0 : ::pread(m_fd, cut.data(), cut.size(), static_cast<off_t>(hit->offset));
  SharedFd file = newMemoryFile(hitName(*hit).c_str());
  if (got != static_cast<ssize_t>(cut.size()) || file.get() < 0 || !writeAll(file.get(), cut)) {
    m_status->setText("The resource's bytes cannot be read");
    return;
  }
  emit showRequested(file, fromLatin1(hitName(*hit)), kind);
}

bool ResourceScanDialog::saveSelected() {
  std::uint64_t bytes = 0;
  const auto hit = selectedHit(bytes);
  core::FileDialog* dialog = m_services.fileDialog;
  // Without a file dialog service nothing can be saved.
  if (!hit || !dialog) return false;
  dialog->settings.fileName = hitName(*hit);
  dialog->settings.filter = "All files (*.*)|*.*";
  dialog->settings.title = "Save resource as";
  dialog->settings.flags = core::dialog_flag::kPathMustExist;
  if (!dialog->showSave()) return false;
  const std::string destination = dialog->settings.fileName;
  std::error_code error;
  // symlink_status counts a link, even a dangling one, as existing. Without a message service an
  // existing destination is never replaced.
  if (std::filesystem::exists(std::filesystem::symlink_status(destination, error))) {
    if (!m_services.messages ||
        !m_services.messages->askYesNo(core::overwriteQuestion(destination), core::kHandlerMessageTitle))
      return false;
  }
  core::OutputFile out(destination);
  // Any failed step (opening, copying bytes from m_fd at the hit's offset, or committing) reports
  // the destination and the output's error text.
  if (!out.isOpen() || !out.copyFrom(m_fd, hit->offset, bytes) || !out.commit()) {
    m_services.reportWriteFailure(destination, out.errorText());
    return false;
  }
  m_status->setText(QString("Saved %1 bytes to ").arg(bytes) + fromLatin1(destination));
  return true;
}

}  // namespace zen::explorer
