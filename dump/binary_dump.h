#pragma once
// The binary dump handler: any selected file shown as a hexadecimal dump in
// the report pane, one 256-byte page at a time (text files are read whole
// instead: read_all.h).
//
// The window keeps one CBINFile for its whole life. The report pane's scroll
// bar position is the page number; every change of the position (the page
// keys, the bar itself, a new file) shows the page there. Three parts do the
// work, each on its own: the file (ReadOnlyFile: one page read at a 64-bit
// offset, nothing else), the page arithmetic (dump_layout.h) and the page
// text (dump_text.h).

#include <cstdint>
#include <memory>
#include <string>

#include "core/ports/report_pane.h"
#include "core/ports/scroll_bar.h"
#include "core/read_only_file.h"
#include "core/vesk_file.h"
#include "dump/read_all.h"

namespace zen::dump {

class CBINFile : public core::CVeskFile {
 public:
  // Attaches to the bar's change notification; the destructor detaches.
  CBINFile(core::ReportPane& report, core::ScrollBar& scroll);
  ~CBINFile() override;
  CBINFile(const CBINFile&) = delete;
  CBINFile& operator=(const CBINFile&) = delete;

  // Opens the file for dumping; the scroll bar goes back to page 0 for a new
  // path. False when the file cannot be opened (or is no regular file). The
  // same path again answers true without reading, while its file is open and
  // the path still names it unchanged (a save over it makes it a new file).
  bool Initialize(const std::string& lpPathName, core::Picture* hDesDC, core::MemberList* oLv) override;
  // Dumps `source` in place of a file, from page 0: bytes read as they are
  // asked for, such as an archive member too large to hold. The dump keeps
  // the source until another is given.
  void InitializeSource(std::shared_ptr<core::ByteSource> source);
  // Sets the scroll maximum to the last page and puts the page at the bar's
  // position into the report pane, in one step. True when a full page was read.
  bool Show(core::Picture* hDesDC) override;
  // What is dumped: whether anything is, its size, and where the page shown
  // starts. GoTo shows the page that holds byte `offset`.
  bool IsOpen() const { return m_source || m_hFile.isOpen(); }
  std::uint64_t Size() const;
  std::uint64_t PageStart() const;
  void GoTo(std::uint64_t offset);
  // The text after the last "." of the path.
  std::string Information() override;
  bool SaveAs() override { return false; }
  std::int32_t Width() override { return -1; }
  std::int32_t Height() override { return -1; }

 private:
  core::ReportPane& m_tReport;
  core::ScrollBar& m_oVScroll;
  core::Picture* m_hDesDC = nullptr;   // held, not used
  core::MemberList* m_oLv = nullptr;   // held, not used
  std::string m_sPath;
  core::ReadOnlyFile m_hFile;
  std::shared_ptr<core::ByteSource> m_source;  // shown in place of m_hFile when set
  bool m_bShowing = false;  // a change notification while Show runs needs no second Show
};

}  // namespace zen::dump

