#pragma once
// The text of one dump page, as the report pane shows it: 16 lines of 16
// bytes, CR LF between lines (none after the last), no offset column.
//
//   41 42 43 ... 50  ABC...P
//   |-- hex column --| |-- character column --|
//
// Hex column: each byte as two upper-case digits and a space; a position
// past the end of the file gives three spaces. Then one separator space.
// Character column: each byte inside the file as its Latin-1 character when
// its value is above 32, else "." (so the space itself shows as "."); nothing
// for positions past the end.

#include <cstdint>
#include <span>
#include <string>

namespace zen::dump {

// `bytes` are the page's bytes that lie inside the file, at most 256; the
// rest of the page is blank.
std::string pageText(std::span<const std::uint8_t> bytes);

// What the pane shows while the page at `offset` is still being decoded:
// "Decoding the page at 0x0001F400 ...".
std::string pendingPageText(std::uint64_t offset);

}  // namespace zen::dump
