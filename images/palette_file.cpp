#include "images/palette_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace zen::images {
namespace {

// Reads up to `into.size()` bytes from `offset`; the bytes the file does not
// hold are zeros. Reads by position, so every call sees the file as it is.
void readAt(int fd, off_t offset, std::span<std::uint8_t> into) {
  std::size_t got = 0;
  while (got < into.size()) {
    const ssize_t n = pread(fd, into.data() + got, into.size() - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::fill(into.begin() + static_cast<std::ptrdiff_t>(got), into.end(), std::uint8_t{0});
}

}  // namespace

CPLTFile::CPLTFile() = default;

CPLTFile::~CPLTFile() { closeFile(); }

void CPLTFile::closeFile() {
  if (m_hFile >= 0) close(m_hFile);
  m_hFile = -1;
}

bool CPLTFile::Initialize(const std::string& lpPathName, core::Picture* hDesDC, core::MemberList* oLv) {
  m_hDesDC = hDesDC;
  m_oLv = oLv;
  if (lpPathName == m_sPath) return m_bLastResult;

  m_bLoaded = false;
  m_bLastResult = false;
  m_sPath = lpPathName;
  m_oPalette = {};
  closeFile();

  m_hFile = open(lpPathName.c_str(), O_RDONLY | O_CLOEXEC);
  if (m_hFile < 0) return false;
  struct stat info;
  if (fstat(m_hFile, &info) != 0 || S_ISDIR(info.st_mode)) {
    closeFile();
    return false;
  }
  std::array<std::uint8_t, kPaletteHeaderSize> header;
  readAt(m_hFile, 0, header);
  m_oPalette = readPalette(header);  // the header fields; no entries yet
  m_bLastResult = true;
  return true;
}

bool CPLTFile::Show(core::Picture* hDesDC) {
  if (m_hFile < 0) return false;
  // Exactly 256 entries, whatever the highest entry field says: the table
  // never grows with a number taken from the file.
  std::array<std::uint8_t, kPaletteTableSize> table;
  readAt(m_hFile, kPaletteHeaderSize, table);
  m_oPalette.entries = readPaletteTable(table);
  m_bLoaded = true;

  if (hDesDC) {
    std::vector<core::Rgb> strip(kPaletteEntryCount * 3);
    for (std::size_t i = 0; i < kPaletteEntryCount; ++i) {
      const PaletteEntry& entry = m_oPalette.entries[i];
      strip[i] = toRgb(entry.first);
      strip[kPaletteEntryCount + i] = toRgb(entry.second);
      strip[2 * kPaletteEntryCount + i] = toRgb(entry.third);
    }
    hDesDC->drawRgb(0, 0, static_cast<int>(kPaletteEntryCount), 3, strip);
  }
  return false;
}

}  // namespace zen::images
