#include "dump/dump_text.h"

#include <cstdio>

#include "dump/dump_layout.h"

namespace zen::dump {

namespace {

// A byte the pane can draw as its Latin-1 character: above the space, and
// neither a C1 control (0x80-0x9F) nor the soft hyphen (0xAD), which draw
// as nothing or an empty box.
bool drawable(std::uint8_t byte) { return byte > 32 && !(byte >= 0x80 && byte <= 0x9F) && byte != 0xAD; }

}  // namespace

std::string pageText(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(kLinesPerPage * (kBytesPerLine * 4 + 3));
  for (int line = 0; line < kLinesPerPage; ++line) {
    const std::size_t first = static_cast<std::size_t>(line) * kBytesPerLine;
    for (std::size_t i = first; i < first + kBytesPerLine; ++i) {
      if (i < bytes.size()) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
        text += ' ';
      } else {
        text += "   ";
      }
    }
    text += ' ';
    for (std::size_t i = first; i < first + kBytesPerLine && i < bytes.size(); ++i)
      text += drawable(bytes[i]) ? static_cast<char>(bytes[i]) : '.';
    if (line + 1 < kLinesPerPage) text += "\r\n";
  }
  return text;
}

std::string pendingPageText(std::uint64_t offset) {
  char text[64];
  std::snprintf(text, sizeof text, "Decoding the page at 0x%08llX ...", static_cast<unsigned long long>(offset));
  return text;
}

}  // namespace zen::dump
