#pragma once
// The unsaved edit of the PAK archive the member list shows: the changes
// the user staged (members replaced, added, deleted, renamed), held in an
// archive::PakEdit until Save writes them all at once.
//
// The member list shows the edit's entries in their order, so a row's
// arrival number is its entry's index: the rows of the archive as opened
// first (the directory's order, as the archive handler lists them), then the
// members added. Deleted members stay in the list, marked, until the save.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/pak_edit.h"
#include "core/ports/member_list.h"
#include "explorer/member_table_model.h"

namespace zen::explorer {

class ArchiveEditing {
 public:
  // Starts editing the archive at `path`, whose member list shows `listed`
  // rows. An archive that cannot be edited (a link, a directory that does
  // not match the list) is still shown; problem() says why it cannot be.
  void begin(const std::string& path, std::size_t listed);
  // Forgets the archive and every unsaved change.
  void end();
  bool active() const { return !m_path.empty(); }
  const std::string& path() const { return m_path; }
  // Why the archive shown cannot be edited; "" when it can.
  const std::string& problem() const { return m_problem; }
  bool hasChanges() const { return m_edit && m_edit->hasChanges(); }

  // Each stages one change of the row (an entry's index) and says what is
  // wrong instead, changing nothing.
  std::string replace(std::size_t row, archive::MemberContent content);
  std::string add(const std::string& name, archive::MemberContent content);
  std::string remove(std::size_t row);
  std::string rename(std::size_t row, const std::string& name);
  // The rows not deleted that are named `name`.
  std::vector<std::size_t> find(std::string_view name) const;

  // The row's staged content, when it was replaced or added.
  const archive::MemberContent* content(std::size_t row) const;
  bool deleted(std::size_t row) const;
  // The row's name as the saved archive will have it.
  std::string name(std::size_t row) const;
  // The rows of the member list as the edit stands, and what changed in each.
  std::vector<core::MemberRow> rows(std::vector<RowChange>& changes) const;

  archive::PakEdit::DiskState diskState() const;
  // Writes every change (archive::PakEdit::write); afterwards the edit is
  // spent when the result is ok, else it stands as it was.
  archive::PakEdit::WriteResult write(const archive::PakEdit::WriteOptions& options);

 private:
  std::string editable() const;

  std::string m_path;
  std::string m_problem;
  std::unique_ptr<archive::PakEdit> m_edit;
};

}  // namespace zen::explorer
