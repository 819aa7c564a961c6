// The member list's filter: the bar above the list (Ctrl+F takes the
// keyboard there), the count of shown and all members in the status bar,
// and the rows' categories, found off the window's thread the first time a
// class is chosen for the rows shown. Extract and Export take the shown
// members for "all" (frm_main_extract.cpp).

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "explorer/frm_main.h"
#include "explorer/member_categories.h"
#include "explorer/member_files.h"
#include "explorer/member_filter_bar.h"
#include "explorer/member_pane.h"
#include "explorer/qt_member_list.h"

namespace zen::explorer {

void frmMain::createMemberFilter() {
  m_memberPane = new MemberPane(m_oListView, m_fraMain);
  m_memberFilter = new MemberFilterBar(m_memberPane);
  m_memberPane->addBar(m_memberFilter);
  m_memberCategories = new MemberCategories(this);
  m_memberCount = new QLabel(statusBar());
  m_memberCount->setObjectName("memberCount");
  m_memberCount->setAccessibleName("Members shown");
  m_memberCount->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  m_memberCount->hide();
  statusBar()->addPermanentWidget(m_memberCount);

  m_filterMembers = new QAction("&Filter members", this);
  m_filterMembers->setShortcut(QKeySequence::Find);
  m_filterMembers->setShortcutContext(Qt::WindowShortcut);
  addAction(m_filterMembers);
  if (QMenu* edit = menuBar()->findChild<QMenu*>("mnuEdit")) edit->addAction(m_filterMembers);
  connect(m_filterMembers, &QAction::triggered, this, [this] {
    if (m_memberPane->isVisible()) m_memberFilter->focusName();
  });

  connect(m_memberFilter, &MemberFilterBar::changed, this, [this] {
    m_oListView->setFilter(m_memberFilter->filter());
    findMemberCategories();
  });
  connect(m_oListView->model(), &QAbstractItemModel::modelReset, this, [this] {
    findMemberCategories();
    showMemberCount();
  });
  connect(m_memberCategories, &MemberCategories::found, this, [this](std::vector<core::FileCategory> categories) {
    if (m_categoriesVersion == m_oListView->table().rowsVersion()) m_oListView->setCategories(std::move(categories));
    showMemberCount();
  });
  m_memberPane->installEventFilter(this);  // the count shows while the list does
}

// Only when a class is chosen and the rows' categories are not known, nor
// being found, for the rows as they are now.
void frmMain::findMemberCategories() {
  const MemberTableModel& table = m_oListView->table();
  if (!table.filter().category || table.hasCategories() || m_panesFile.empty()) return;
  if (m_memberCategories->running() && m_categoriesVersion == table.rowsVersion()) return;
  std::vector<CategorySource> rows;
  rows.reserve(static_cast<std::size_t>(m_oListView->count()));
  for (int i = 0; i < m_oListView->count(); ++i) {
    CategorySource row{m_oListView->row(i).text, std::nullopt, {}};
    if (const std::optional<MemberSource> source = memberSource(i)) {
      row.name = source->name;
      if (source->content) row.file = source->content->path();  // empty for converted content: "other"
      else row.entry = source->entry;
    }
    rows.push_back(std::move(row));
  }
  m_categoriesVersion = table.rowsVersion();
  m_memberCategories->start(m_panesFile, std::move(rows));
  showMemberCount();
}

void frmMain::showMemberCount() {
  const MemberTableModel& table = m_oListView->table();
  const QLocale locale;
  const int all = m_oListView->count();
  QString text;
  if (!table.filter().active()) text = QString("%1 members").arg(locale.toString(all));
  else if (table.filter().category && !table.hasCategories()) text = "Finding the members' classes ...";
  else text = QString("%1 of %2 members shown").arg(locale.toString(table.shownCount()), locale.toString(all));
  m_memberCount->setText(text);
  m_memberCount->setVisible(m_memberPane->isVisibleTo(this));
}

QString frmMain::memberFilterNote(int chosen) const {
  const MemberTableModel& table = m_oListView->table();
  if (!table.filter().active()) return {};
  return QString("The filter (%1) shows %2 of the %3 members: only those were taken.\n")
      .arg(m_memberFilter->description())
      .arg(chosen)
      .arg(m_oListView->count());
}

}  // namespace zen::explorer
