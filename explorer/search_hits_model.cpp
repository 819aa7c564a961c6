/*
 * Presents search hits as a six-column table model for a Qt view. append adds rows at the end
 * between beginInsertRows and endInsertRows, and clear resets the whole model. data formats each
 * stored hit per column only when a view asks for it.
 */
#include "explorer/search_hits_model.h"

#include "qtports/qt_text.h"

namespace zen::explorer {

QString SearchHitsModel::memberText(const search::SearchHit& hit) {
  QStringList names;
  // Each member name is read as Latin-1 and joined with a right-pointing angle quote, as in "a.pak
  // › b.zip".
  for (const std::string& member : hit.members) names << qtports::fromLatin1(member);
  return names.join(QString(" \u203A "));
}

QVariant SearchHitsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const search::SearchHit& h = hit(index.row());
  // Size and offset are right-aligned so their digits line up.
  if (role == Qt::TextAlignmentRole && (index.column() == Size || index.column() == Offset))
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case Path: return qtports::displayPath(h.path);
    case Member: return memberText(h);
    // A skipped hit shows "skipped" as its class and its reason under Note.
    case Class: return h.skipped.empty() ? QString::fromLatin1(core::categoryName(h.category)) : QString("skipped");
    // A skipped hit with size 0 shows an empty Size instead of 0.
    case Size: return h.skipped.empty() || h.size ? QString::number(h.size) : QString();
    case Offset: return h.offset ? QString::number(*h.offset) : QString();
    case Note: return QString::fromStdString(h.skipped);
    default: return {};
  }
}

QVariant SearchHitsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const titles[ColumnCount] = {"Path", "Member", "Class", "Size", "Offset", "Note"};
  return section >= 0 && section < ColumnCount ? QString(titles[section]) : QVariant();
}

void SearchHitsModel::append(const std::vector<search::SearchHit>& hits) {
  // An empty batch returns early, since beginInsertRows would otherwise get a last row before its
  // first.
  if (hits.empty()) return;
  beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(hits.size()) - 1);
  m_hits.insert(m_hits.end(), hits.begin(), hits.end());
  endInsertRows();
}

void SearchHitsModel::clear() {
  beginResetModel();
  m_hits.clear();
  endResetModel();
}

}  // namespace zen::explorer
