#pragma once
// The bar above the archive member list that narrows it: a box for part of
// a name or a wildcard pattern (Escape clears it) and a choice of class
// beside it. It only reads what the user typed and chose; the member list
// does the filtering.

#include <QWidget>

#include "explorer/member_table_model.h"

class QComboBox;
class QLineEdit;

namespace zen::explorer {

class MemberFilterBar final : public QWidget {
  Q_OBJECT
 public:
  explicit MemberFilterBar(QWidget* parent = nullptr);

  QLineEdit* nameBox() const { return m_name; }
  QComboBox* classChoice() const { return m_class; }
  // What the user typed and chose. A character outside Latin-1, which no
  // member name holds, makes a filter that lets nothing through.
  MemberFilter filter() const;
  // The text for the status bar and the summaries: `"*.btm", pictures`.
  QString description() const;
  // Lets every member through again.
  void clear();
  // Takes the keyboard with the typed text selected (Ctrl+F).
  void focusName();

 signals:
  void changed();

 private:
  QLineEdit* m_name;
  QComboBox* m_class;
};

}  // namespace zen::explorer
