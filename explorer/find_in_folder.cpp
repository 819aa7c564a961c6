/*
 * Builds a non-modal search window whose fields become a search query that a SearchRun carries out
 * over a folder, showing hits and progress as the run reports them. find() reads the fields
 * through query() and folder(), clears the old hits, swaps the enabled state of Find and Stop and
 * starts the run. The run's hitsArrived batches go into the hits model, progressed updates the bar
 * and status line, and finished restores the buttons. m_lastProgress carries the last file count
 * from showProgress to finished. extractFound writes the selected hits, or all of them when none
 * is selected, into a folder chosen by the user or by a test's chooser.
 */
#include "explorer/find_in_folder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "qtports/qt_text.h"
#include "qtports/widget_setup.h"
#include "search/hit_export.h"

namespace zen::explorer {

using qtports::described;
using qtports::named;

namespace {

// Whether every character of `text` is a Latin-1 one.
bool isLatin1(const QString& text) {
  // Checks QChar code units, so a character above U+FFFF arrives as surrogates above 0xFF and
  // fails too; empty text passes. For example, "é" (0xE9) passes and "€" (0x20AC) fails.
  for (const QChar c : text)
    if (c.unicode() > 0xFF) return false;
  return true;
}

// Reads the word's bytes as Latin-1 and upper-cases only the first character: "abc" becomes "Abc",
// and an empty word stays empty.
QString capitalized(std::string_view word) {
  QString text = QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

}  // namespace

FindInFolder::FindInFolder(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Find in folder");
  setObjectName("frmFindInFolder");
  setModal(false);

  m_name = named(new QLineEdit(this), "txtFindName", "Name");
  m_name->setPlaceholderText("part of a name, or a pattern such as *.pak");
  m_class = named(new QComboBox(this), "cboFindClass", "Class");
  // "Any" carries no data, so currentData() is invalid for it and query() leaves the category
  // unset; every other item carries its category as an int.
  m_class->addItem("Any");
  for (core::FileCategory category : core::kFileCategories)
    m_class->addItem(capitalized(core::categoryName(category)), static_cast<int>(category));
  m_content = named(new QLineEdit(this), "txtFindContent", "Content");
  m_content->setPlaceholderText("bytes to find in the decoded content (optional)");
  m_hex = named(new QCheckBox("He&x", this), "chkFindHex", "Content is hex");
  m_folder = named(new QLineEdit(this), "txtFindFolder", "Folder");
  m_find = named(new QPushButton("&Find", this), "cmdFind", "Find");
  m_stop = named(new QPushButton("&Stop", this), "cmdFindStop", "Stop");
  m_stop->setEnabled(false);
  m_extract = named(new QPushButton("E&xtract found...", this), "cmdExtractFound", "Extract found");
  m_extract->setEnabled(false);
  m_progress = named(new QProgressBar(this), "prgFind", "Search progress");
  // At rest the bar is 0 of 1, which shows it empty; find() switches it to the busy 0..0 range and
  // finished() fills it to 1 of 1.
  m_progress->setRange(0, 1);
  m_progress->setValue(0);
  m_status = described(new QLabel(this), "lblFindStatus", "What the search found");
  m_status->setTextFormat(Qt::PlainText);
  m_results = named(new QTreeView(this), "lvwFound", "Results");
  m_results->setModel(&m_hits);
  m_results->setRootIsDecorated(false);
  m_results->setUniformRowHeights(true);
  m_results->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_results->setSelectionBehavior(QAbstractItemView::SelectRows);

  auto* content = new QHBoxLayout;
  content->addWidget(m_content);
  content->addWidget(m_hex);
  auto* form = new QFormLayout;
  form->addRow("&Name:", m_name);
  form->addRow("&Class:", m_class);
  form->addRow("C&ontent:", content);
  form->addRow("F&older:", m_folder);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_find);
  buttons->addWidget(m_stop);
  buttons->addStretch();
  buttons->addWidget(m_extract);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->addWidget(m_progress);
  layout->addWidget(m_status);
  layout->addWidget(m_results, 1);
  resize(720, 480);

  // Enter in a field finds; no button is a default one, so that Enter on a
  // result only activates it.
  for (QPushButton* button : {m_find, m_stop, m_extract}) button->setAutoDefault(false);
  // Enter starts a search only while Find is enabled, so pressing Enter during a run does not
  // restart it.
  for (QLineEdit* field : {m_name, m_content, m_folder}) connect(field, &QLineEdit::returnPressed, this, [this] {
    if (m_find->isEnabled()) find();
  });
  connect(m_find, &QPushButton::clicked, this, [this] { find(); });
  connect(m_stop, &QPushButton::clicked, this, &FindInFolder::stop);
  connect(m_extract, &QPushButton::clicked, this, &FindInFolder::extractFound);
  connect(m_results, &QTreeView::activated, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit hitActivated(m_hits.hit(index.row()));
  });
  connect(&m_run, &SearchRun::hitsArrived, this, [this](const std::vector<search::SearchHit>& hits) {
    m_hits.append(hits);
    m_extract->setEnabled(true);
  });
  connect(&m_run, &SearchRun::progressed, this, &FindInFolder::showProgress);
  connect(&m_run, &SearchRun::finished, this, &FindInFolder::finished);
}

void FindInFolder::setFolder(const std::string& folder) {
  m_nativeFolder = folder;
  m_folder->setText(qtports::displayPath(folder));
}

std::string FindInFolder::folder() const {
  // The bytes themselves unless the user typed another folder.
  return m_folder->text() == qtports::displayPath(m_nativeFolder) ? m_nativeFolder : qtports::toPath(m_folder->text());
}

std::optional<search::SearchQuery> FindInFolder::query() {
  // Hex content is not checked here, because parseSearchBytes reads it as hex digits rather than
  // as text.
  if (!isLatin1(m_name->text()) || (!m_hex->isChecked() && !isLatin1(m_content->text()))) {
    m_status->setText("Names and texts to find can hold only Latin-1 characters.");
    return std::nullopt;
  }
  search::SearchQuery query{core::NamePattern(qtports::toLatin1(m_name->text())), std::nullopt, std::nullopt};
  if (const QVariant category = m_class->currentData(); category.isValid())
    query.category = static_cast<core::FileCategory>(category.toInt());
  if (!m_content->text().isEmpty()) {
    search::ParsedBytes bytes = search::parseSearchBytes(qtports::toLatin1(m_content->text()), m_hex->isChecked());
    if (!bytes.ok()) {
      m_status->setText(QString("Content: %1.").arg(QString::fromStdString(bytes.error)));
      return std::nullopt;
    }
    query.content = std::move(bytes.bytes);
  }
  return query;
}

// The query is checked before the folder, and either refusal returns before anything is cleared,
// so the previous results and buttons stay as they were.
bool FindInFolder::find() {
  std::optional<search::SearchQuery> wanted = query();
  if (!wanted) return false;
  const std::string root = folder();
  if (root.empty()) {
    m_status->setText("Give the folder to search.");
    return false;
  }
  m_hits.clear();
  m_extract->setEnabled(false);
  m_progress->setRange(0, 0);  // busy until the walk knows how many files there are
  m_status->setText("Searching...");
  m_find->setEnabled(false);
  m_stop->setEnabled(true);
  // Reset so that finished() reports zero files for a run that ends before any progress arrives.
  m_lastProgress = {};
  m_run.start(root, std::move(*wanted));
  return true;
}

void FindInFolder::showProgress(const search::SearchProgress& progress) {
  m_lastProgress = progress;
  if (progress.walkDone) {
    // The counts are clamped to INT32_MAX because the bar takes int. Until walkDone is set, the
    // bar keeps the busy 0..0 range that find() set.
    m_progress->setRange(0, static_cast<int>(std::min<std::uint64_t>(progress.filesFound, INT32_MAX)));
    m_progress->setValue(static_cast<int>(std::min<std::uint64_t>(progress.filesDone, INT32_MAX)));
  }
  // The found count is the model's current row count, which grows as each hitsArrived batch is
  // appended.
  m_status->setText(QString("%1 found; %2 of %3 files searched")
                        .arg(m_hits.rowCount())
                        .arg(progress.filesDone)
                        .arg(progress.filesFound));
}

void FindInFolder::finished(bool stopped) {
  m_find->setEnabled(true);
  m_stop->setEnabled(false);
  m_progress->setRange(0, 1);
  m_progress->setValue(1);
  m_status->setText(QString("%1 found; %2 files searched%3")
                        .arg(m_hits.rowCount())
                        .arg(m_lastProgress.filesDone)
                        .arg(stopped ? " (stopped)" : ""));
}

void FindInFolder::extractFound() {
  std::vector<search::SearchHit> chosen;
  // selectedRows() gives one index per wholly selected row. With rows selected only those hits are
  // written; with none selected, every hit is written.
  for (const QModelIndex& index : m_results->selectionModel()->selectedRows()) chosen.push_back(m_hits.hit(index.row()));
  if (chosen.empty()) chosen = m_hits.hits();
  // An empty target, such as a cancelled dialog, writes nothing and leaves the status line
  // unchanged.
  const QString target = m_chooseFolder ? m_chooseFolder() : QFileDialog::getExistingDirectory(this, "Extract found to");
  if (target.isEmpty()) return;
  const search::ExportedHits written = search::exportHits(chosen, qtports::toPath(target));
  QString text = QString("%1 files written to %2.").arg(written.paths.size()).arg(target);
  // The export's problem text is appended after a line break, with surrounding whitespace trimmed.
  if (!written.problems.empty()) text += " Not written:\n" + QString::fromStdString(written.problems).trimmed();
  m_status->setText(text);
}

}  // namespace zen::explorer
