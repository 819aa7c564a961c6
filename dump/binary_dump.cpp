#include "dump/binary_dump.h"

#include <array>
#include <vector>

#include "dump/dump_layout.h"
#include "dump/dump_text.h"

namespace zen::dump {

CBINFile::CBINFile(core::ReportPane& report, core::ScrollBar& scroll) : m_tReport(report), m_oVScroll(scroll) {
  m_oVScroll.setOnChange([this] {
    if (!m_bShowing) Show(nullptr);
  });
}

CBINFile::~CBINFile() { m_oVScroll.setOnChange({}); }

bool CBINFile::Initialize(const std::string& lpPathName, core::Picture* hDesDC, core::MemberList* oLv) {
  m_hDesDC = hDesDC;
  m_oLv = oLv;
  // The same file again keeps its page; a file saved over since is new.
  if (!m_source && lpPathName == m_sPath && m_hFile.stillNamedBy(lpPathName)) return true;
  m_source.reset();
  // The old file is closed before the bar returns to page 0, so that the
  // change notification does not show a page of the file being left.
  m_hFile.close();
  m_sPath = lpPathName;
  m_oVScroll.setValue(0);
  return m_hFile.open(lpPathName) == 0;
}

void CBINFile::InitializeSource(std::shared_ptr<core::ByteSource> source) {
  m_hFile.close();
  m_sPath.clear();
  m_source.reset();  // no page of the one before is shown on the way
  m_oVScroll.setValue(0);
  m_source = std::move(source);
}

bool CBINFile::Show(core::Picture*) {
  core::ByteSource* shown = m_source ? m_source.get() : m_hFile.isOpen() ? &m_hFile : nullptr;
  if (!shown) return false;
  m_bShowing = true;
  m_oVScroll.setMaximum(scrollMaximum(shown->size()));
  const std::uint64_t offset = pageOffset(m_oVScroll.value());
  m_bShowing = false;

  if (!shown->readyAt(offset, kPageSize)) {
    m_tReport.setText(pendingPageText(offset));
    return false;
  }
  std::array<std::uint8_t, kPageSize> page;
  const std::size_t count = shown->read(offset, page);
  m_tReport.setText(pageText(std::span(page).first(count)));
  return count == kPageSize;
}

std::uint64_t CBINFile::Size() const {
  if (m_source) return m_source->size();
  return m_hFile.isOpen() ? m_hFile.size() : 0;
}

std::uint64_t CBINFile::PageStart() const { return pageOffset(m_oVScroll.value()); }

void CBINFile::GoTo(std::uint64_t offset) {
  const std::uint64_t page = offset / kPageSize;
  m_oVScroll.setValue(page > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(page));
  Show(nullptr);  // the same page again is shown too
}

std::string CBINFile::Information() {
  const auto dot = m_sPath.rfind('.');
  return dot == std::string::npos ? std::string() : m_sPath.substr(dot + 1);
}

}  // namespace zen::dump
