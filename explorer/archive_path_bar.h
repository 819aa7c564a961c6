#pragma once
// The bar above the member list while an archive inside an archive is open:
// the chain from the loose archive down to the one listed
// ("world.pak › maps.pak"), each earlier part a button that goes back up to it.

#include <QStringList>
#include <QWidget>

class QHBoxLayout;

namespace zen::explorer {

class ArchivePathBar final : public QWidget {
  Q_OBJECT
 public:
  explicit ArchivePathBar(QWidget* parent = nullptr);

  // The names from the loose archive to the one listed.
  void setChain(const QStringList& names);
  QStringList chain() const { return m_chain; }
  // The chain as one line.
  QString text() const { return m_chain.join(" \u203A "); }

 signals:
  // An earlier part was clicked: back to the archive at `depth` (0: the loose one).
  void partChosen(int depth);

 private:
  QHBoxLayout* m_layout;
  QStringList m_chain;
};

}  // namespace zen::explorer
