#pragma once
// The explorer's handler of palette files: names the file and shows its 256
// entries as a strip of 256 × 3 pixels, the first colours in row 0, the
// second in row 1, the third (the ones planar bitmaps are drawn in) in row 2.
// It saves nothing.
//
// The table is read from the file on every Show, so the strip always shows
// the file as it is now. A file too short for the whole table shows black
// where it ends; the top byte of a colour value plays no part in its colour.

#include <cstdint>
#include <string>

#include "core/vesk_file.h"
#include "images/palette.h"

namespace zen::images {

class CPLTFile final : public core::CVeskFile {
 public:
  CPLTFile();
  ~CPLTFile() override;
  CPLTFile(const CPLTFile&) = delete;
  CPLTFile& operator=(const CPLTFile&) = delete;

  // True when the file could be opened; its header is read but not judged
  // (the registry chose this handler by the class identifier). The same path
  // again answers as before and reads nothing.
  bool Initialize(const std::string& lpPathName, core::Picture* hDesDC, core::MemberList* oLv) override;
  // Nothing is offered or written.
  bool SaveAs() override { return false; }
  std::string Information() override { return "Planar Bitmap Palette"; }
  // Reads the table and draws the strip into `hDesDC`; always false, as the
  // window ignores it.
  bool Show(core::Picture* hDesDC) override;
  std::int32_t Width() override { return static_cast<std::int32_t>(kPaletteEntryCount); }
  std::int32_t Height() override { return 3; }

  // The header fields Initialize read and the entries the last Show read.
  const Palette& palette() const { return m_oPalette; }
  // A Show has read the table.
  bool loaded() const { return m_bLoaded; }

 private:
  void closeFile();

  int m_hFile = -1;  // read-only descriptor of the palette file; -1 when none
  core::Picture* m_hDesDC = nullptr;  // held, not used
  core::MemberList* m_oLv = nullptr;  // held, not used
  bool m_bLoaded = false;
  std::string m_sPath;
  bool m_bLastResult = false;  // what Initialize answered for m_sPath
  Palette m_oPalette;
};

}  // namespace zen::images
