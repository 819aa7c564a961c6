/*
 * Writes and reads GIMP palette text that can carry a file as hex comment lines, plus a check line
 * of its length and CRC-32. writeGimpPalette emits the header, one padded line per colour, the
 * file 64 bytes per line, then the check line. readGimpPalette collects the colours and the hex
 * lines. It hands back the file when the check line matches, or, with no check line, when every
 * hex line decoded.
 */
#include "images/gimp_palette.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace zen::images {

namespace {

// The check line's text for a carried file: its length and CRC-32 in hex.
std::string checkText(std::span<const std::uint8_t> file) {
  char text[32];
  // The size is written in decimal and the CRC as eight lowercase hex digits; the reader compares
  // this text exactly.
  std::snprintf(text, sizeof text, "%zu %08lx", file.size(),
                crc32(crc32(0L, Z_NULL, 0), file.data(), static_cast<uInt>(file.size())));
  return text;
}

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// One component 0-255 at the start of `s`, which then points past it and the blanks after it.
bool takeComponent(std::string_view& s, std::uint8_t& value) {
  s = trimmed(s);
  unsigned number = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), number);
  if (ec != std::errc() || number > 255) return false;
  // A number must be followed by a blank or the line's end, so "12x" is refused, as are values
  // over 255.
  if (end != s.data() + s.size() && *end != ' ' && *end != '\t') return false;
  value = static_cast<std::uint8_t>(number);
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  return true;
}

// Appends the bytes that `hex` spells (pairs of hexadecimal digits); false for anything else.
bool takeHex(std::string_view hex, std::vector<std::uint8_t>& into) {
  const auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  // An odd length or a bad digit fails the line, but bytes appended before the bad pair stay in
  // into.
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    into.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

std::string pad3(unsigned v) {
  std::string s = std::to_string(v);
  // Right-aligns the value in three columns: 7 gives "  7".
  return std::string(3 - s.size(), ' ') + s;
}

}  // namespace

std::string writeGimpPalette(const std::string& paletteName, std::span<const NamedColour> colours,
                             std::span<const std::uint8_t> file) {
  std::string out = "GIMP Palette\nName: " + paletteName + "\nColumns: 16\n#\n";
  for (const NamedColour& c : colours)
    out += pad3(c.colour.r) + " " + pad3(c.colour.g) + " " + pad3(c.colour.b) + "\t" + c.name + "\n";
  static constexpr char kHex[] = "0123456789abcdef";
  // Each comment line holds 64 bytes as 128 hex digits. An empty file adds neither hex lines nor a
  // check line.
  for (std::size_t at = 0; at < file.size(); at += 64) {
    out += kFileCommentPrefix;
    for (std::uint8_t byte : file.subspan(at, std::min<std::size_t>(64, file.size() - at)))
      out += kHex[byte >> 4], out += kHex[byte & 15];
    out += '\n';
  }
  if (!file.empty()) out += kFileCheckPrefix + checkText(file) + "\n";
  return out;
}

GimpPaletteReadResult readGimpPalette(std::span<const std::uint8_t> file, std::size_t maxColours) {
  GimpPaletteReadResult result;
  std::vector<std::uint8_t> carried;
  bool fileDamaged = false;
  std::optional<std::string> check;  // the check line's text, when there is one
  std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  std::size_t lineNumber = 0;
  // A refusal clears the colours read so far and names the line being read.
  const auto refuse = [&](const std::string& why) {
    result.colours.clear();
    result.error = "line " + std::to_string(lineNumber) + ": " + why;
    return result;
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    // Lines split on \n, and trimming also drops \r, so CRLF files read the same.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (lineNumber == 1) {
      if (line != "GIMP Palette") return refuse("not a GIMP palette (no \"GIMP Palette\" line)");
      continue;
    }
    if (line.starts_with(kFileCheckPrefix)) {
      // A later check line replaces an earlier one.
      check = std::string(line.substr(std::string_view(kFileCheckPrefix).size()));
      continue;
    }
    if (line.starts_with(kFileCommentPrefix)) {
      // After the first bad hex line, later hex lines are skipped.
      if (!fileDamaged && !takeHex(line.substr(std::string_view(kFileCommentPrefix).size()), carried)) fileDamaged = true;
      continue;
    }
    // Blank lines, # comments and the Name: and Columns: lines are skipped wherever they appear
    // after the first line.
    if (line.empty() || line.starts_with('#') || line.starts_with("Name:") || line.starts_with("Columns:")) continue;
    core::Rgb colour;
    if (!takeComponent(line, colour.r) || !takeComponent(line, colour.g) || !takeComponent(line, colour.b))
      return refuse("not a colour (three numbers 0-255)");
    // The limit is checked only when another colour arrives, so exactly maxColours colours are
    // accepted.
    if (result.colours.size() == maxColours) return refuse("more than " + std::to_string(maxColours) + " colours");
    result.colours.push_back(colour);
  }
  // Empty input never enters the loop, so lineNumber stays 0.
  if (lineNumber == 0) return refuse("the file is empty");
  // A damaged or mismatched file is flagged and withheld, but the colours still come back with ok
  // set.
  if (check && (fileDamaged || *check != checkText(carried))) {
    result.fileDamaged = true;
  } else if (!carried.empty() && !fileDamaged) {
    result.file = std::move(carried);
  }
  result.ok = true;
  return result;
}

}  // namespace zen::images
