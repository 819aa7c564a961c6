/*
 * Wraps an archive::PakEdit for the member list. begin opens the edit and refuses it when its
 * entries cannot be matched one to one with the listed rows. Every staging call and write first
 * asks editable(), so with no archive, or a refused one, they return the reason and change
 * nothing. Rows are entry indices throughout, and the read accessors answer empty, false or null
 * for rows out of range or when no edit is held. rows() rebuilds the whole list from the entries,
 * with a change note for each row.
 */
#include "explorer/archive_editing.h"

#include <filesystem>

#include "archive/pak_file.h"
#include "archive/path_helpers.h"

namespace zen::explorer {

void ArchiveEditing::begin(const std::string& path, std::size_t listed) {
  // Clearing first means a failed open keeps nothing of the previous archive. m_path is set even
  // when the open fails, so active() stays true and editable() reports the reason the open left in
  // m_problem.
  end();
  m_path = path;
  m_edit = archive::PakEdit::open(path, m_problem);
  if (!m_edit) return;
  // Rows and entries must be one to one, or a change would hit another member.
  if (m_edit->directoryTruncated() || m_edit->openedEntries().size() != listed) {
    m_problem = path + ": the directory does not list all its members; the archive cannot be edited";
    m_edit.reset();
  }
}

void ArchiveEditing::end() {
  m_path.clear();
  m_problem.clear();
  m_edit.reset();
}

std::string ArchiveEditing::editable() const {
  // No path means nothing was begun. A path without an edit means begin refused it and m_problem
  // holds why. "" means changes may be staged.
  if (!active()) return "no archive is open";
  if (!m_edit) return m_problem;
  return {};
}

std::string ArchiveEditing::replace(std::size_t row, archive::MemberContent content) {
  if (std::string problem = editable(); !problem.empty()) return problem;
  return m_edit->replace(row, std::move(content));
}

std::string ArchiveEditing::add(const std::string& name, archive::MemberContent content) {
  if (std::string problem = editable(); !problem.empty()) return problem;
  return m_edit->add(name, std::move(content));
}

std::string ArchiveEditing::remove(std::size_t row) {
  if (std::string problem = editable(); !problem.empty()) return problem;
  return m_edit->remove(row);
}

std::string ArchiveEditing::rename(std::size_t row, const std::string& name) {
  if (std::string problem = editable(); !problem.empty()) return problem;
  return m_edit->rename(row, name);
}

std::vector<std::size_t> ArchiveEditing::find(std::string_view name) const {
  // With no edit held, whether never begun or refused, no row matches any name.
  return m_edit ? m_edit->find(name) : std::vector<std::size_t>();
}

const archive::MemberContent* ArchiveEditing::content(std::size_t row) const {
  if (!m_edit || row >= m_edit->entries().size()) return nullptr;
  const auto& content = m_edit->entries()[row].content;
  return content ? &*content : nullptr;
}

bool ArchiveEditing::deleted(std::size_t row) const {
  return m_edit && row < m_edit->entries().size() && m_edit->entries()[row].deleted;
}

std::string ArchiveEditing::name(std::size_t row) const {
  return m_edit && row < m_edit->entries().size() ? m_edit->entries()[row].name : std::string();
}

std::vector<core::MemberRow> ArchiveEditing::rows(std::vector<RowChange>& changes) const {
  std::vector<core::MemberRow> rows;
  changes.clear();
  if (!m_edit) return rows;
  rows.reserve(m_edit->entries().size());
  changes.reserve(m_edit->entries().size());
  for (const archive::PakEdit::Entry& e : m_edit->entries()) {
    core::MemberRow row;
    row.text = e.name;
    // Columns are 0 packed size, 1 original size and 2 extension. An added member has no opened
    // entry, so columns 0 and 1 stay empty unless it carries content.
    row.subItems[2] = archive::GetExtension(e.name);
    RowChange change;
    if (e.opened) {
      // The archive's entry: its place and sizes, which find its data.
      const archive::PakEntry& old = m_edit->openedEntries()[*e.opened];
      row.tag = old.offset;
      row.subItems[0] = archive::sizeColumnText(old.packedSize);
      row.subItems[1] = archive::sizeColumnText(old.originalSize);
    }
    if (e.content) {
      // Packed sizes are known once written; a file's size is known now.
      std::error_code error;
      const auto size = e.content->isFile() ? std::filesystem::file_size(e.content->path(), error) : 0;
      row.subItems[0].clear();
      // A size above INT32_MAX, a failed stat or content that is not a file leaves the column
      // empty rather than truncating the number.
      row.subItems[1] = e.content->isFile() && !error && size <= INT32_MAX
                            ? archive::sizeColumnText(static_cast<std::int32_t>(size))
                            : std::string();
    }
    std::vector<std::string> what;
    if (!e.opened) what.push_back("new");
    if (e.opened && e.content) what.push_back("replaced");
    if (e.renamed && e.opened) what.push_back("renamed");
    // A deleted row shows only "deleted", whatever else was staged. For example, an opened member
    // replaced and renamed reads "replaced, renamed", and once deleted just "deleted". A rename of
    // a new member is not noted, since "new" already covers it.
    if (e.deleted) what = {"deleted"};
    for (const std::string& w : what) change.text += (change.text.empty() ? "" : ", ") + w;
    change.removed = e.deleted;
    rows.push_back(std::move(row));
    changes.push_back(std::move(change));
  }
  return rows;
}

archive::PakEdit::DiskState ArchiveEditing::diskState() const {
  return m_edit ? m_edit->diskState() : archive::PakEdit::DiskState::Unchanged;
}

archive::PakEdit::WriteResult ArchiveEditing::write(const archive::PakEdit::WriteOptions& options) {
  // A refused write returns a result whose only content is the reason, so callers handle it as
  // they handle any failed write.
  if (std::string problem = editable(); !problem.empty()) {
    archive::PakEdit::WriteResult refused;
    refused.problem = std::move(problem);
    return refused;
  }
  return m_edit->write(options);
}

}  // namespace zen::explorer
