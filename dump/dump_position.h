#pragma once
// Where the dump is in its file, in words, and where the user asks it to go.
//
// The place of the page shown: "0x00000100–0x000001FF of 1,021,617 bytes"
// (offsets in hexadecimal, at least eight digits; the size in decimal with
// thousands separated by commas). An offset asked for is an absolute one in
// hexadecimal ("0x1F40", "1F40h") or decimal ("8000"), one relative to the
// offset marked ("+0x100", "-16"), or "end" (the last byte).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zen::dump {

// The page at `pageStart` of a file of `size` bytes, as the status bar says it (UTF-8).
std::string positionText(std::uint64_t pageStart, std::uint64_t size);

// "1,021,617".
std::string groupedDecimal(std::uint64_t value);

struct OffsetAnswer {
  std::optional<std::uint64_t> offset;  // a byte of the file
  std::string problem;                  // why there is none, for the user
};

// The byte `text` names in a file of `size` bytes, relative to `marked`.
OffsetAnswer parseOffset(std::string_view text, std::uint64_t marked, std::uint64_t size);

// Where byte `index` (0 to 255) of a page stands in the page's text
// (dump_text.h): its line and the columns of its two hex digits and of its
// character.
struct BytePlace {
  int line = 0;
  int hexColumn = 0;
  int charColumn = 0;
};
BytePlace bytePlace(int index);

}  // namespace zen::dump
