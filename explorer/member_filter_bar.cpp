/*
 * Builds a name box and a class list side by side, and emits changed() when either one changes.
 * The rest reads them back: filter() makes the MemberFilter the list applies, description() makes
 * the summary text, and clear() and focusName() act on the two controls. Index 0 of the class
 * list, "Any class", carries no data, and both filter() and description() treat it as no choice of
 * class.
 */
#include "explorer/member_filter_bar.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "qtports/qt_text.h"

namespace zen::explorer {

MemberFilterBar::MemberFilterBar(QWidget* parent)
    : QWidget(parent), m_name(new QLineEdit(this)), m_class(new QComboBox(this)) {
  setObjectName("memberFilterBar");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 2);
  auto* label = new QLabel("F&ilter:", this);
  label->setBuddy(m_name);
  m_name->setObjectName("memberFilter");
  m_name->setAccessibleName("Filter members by name");
  m_name->setPlaceholderText("part of a name, or a pattern such as *.btm");
  m_name->setClearButtonEnabled(true);
  auto* clear = new QAction(m_name);
  clear->setShortcut(Qt::Key_Escape);
  // Escape clears the box only while the box has the keyboard, so Escape pressed anywhere else is
  // left alone.
  clear->setShortcutContext(Qt::WidgetShortcut);
  m_name->addAction(clear);
  connect(clear, &QAction::triggered, m_name, &QLineEdit::clear);
  m_class->setObjectName("memberClass");
  m_class->setAccessibleName("Filter members by class");
  m_class->addItem("Any class");
  for (core::FileCategory category : core::kFileCategories) {
    const QString name = QString::fromLatin1(core::categoryName(category));
    // The first letter is upper-cased ("pictures" becomes "Pictures"), and the enum value is
    // stored as the item's data for filter() to read back.
    m_class->addItem(name.left(1).toUpper() + name.mid(1), static_cast<int>(category));
  }
  layout->addWidget(label);
  layout->addWidget(m_name, 1);
  layout->addWidget(m_class);
  connect(m_name, &QLineEdit::textChanged, this, &MemberFilterBar::changed);
  connect(m_class, &QComboBox::currentIndexChanged, this, &MemberFilterBar::changed);
}

MemberFilter MemberFilterBar::filter() const {
  MemberFilter filter;
  const QString text = m_name->text();
  bool latin1 = true;
  for (QChar c : text) latin1 = latin1 && c.unicode() <= 0xFF;
  // toLatin1 cannot carry the characters that fail the check above, so `nothing` makes the filter
  // match nothing, whatever pattern the conversion gives.
  filter.name = core::NamePattern(text.toLatin1().toStdString());
  filter.nothing = !latin1;
  if (const QVariant chosen = m_class->currentData(); chosen.isValid())
    filter.category = static_cast<core::FileCategory>(chosen.toInt());
  return filter;
}

QString MemberFilterBar::description() const {
  QStringList parts;
  if (!m_name->text().isEmpty()) parts << "\"" + m_name->text() + "\"";
  // Index 0 adds nothing; a chosen "Pictures" adds "pictures".
  if (m_class->currentIndex() > 0) parts << m_class->currentText().toLower();
  return parts.join(", ");
}

void MemberFilterBar::clear() {
  m_name->clear();
  m_class->setCurrentIndex(0);
}

void MemberFilterBar::focusName() {
  m_name->setFocus(Qt::ShortcutFocusReason);
  m_name->selectAll();
}

}  // namespace zen::explorer
