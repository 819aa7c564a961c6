#pragma once
// The results of a folder search as a table: Path, Member (the chain of
// members, outermost first), Class, Size, Offset (of the first content
// match) and Note (why an item was skipped). Rows only ever arrive in
// batches or are all cleared.

#include <QAbstractTableModel>
#include <vector>

#include "search/search_hit.h"

namespace zen::explorer {

class SearchHitsModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { Path, Member, Class, Size, Offset, Note, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(m_hits.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  void append(const std::vector<search::SearchHit>& hits);
  void clear();
  const search::SearchHit& hit(int row) const { return m_hits.at(static_cast<std::size_t>(row)); }
  const std::vector<search::SearchHit>& hits() const { return m_hits; }

  // The member chain as the Member column shows it ("outer.pak › inner.txt").
  static QString memberText(const search::SearchHit& hit);

 private:
  std::vector<search::SearchHit> m_hits;
};

}  // namespace zen::explorer
