/*
 * Turns a page start and file size into the status bar's words, and turns what the user types into
 * a byte offset or a reason there is none. `parseOffset` trims the text, handles "end" and an
 * optional sign, reads the number with the unnamed helpers, then applies it relative to `marked`
 * and checks it against the size. `bytePlace` mirrors the page layout of `pageText`: three
 * characters per hex byte, then a separator, then one character per byte.
 */
#include "dump/dump_position.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "dump/dump_layout.h"

namespace zen::dump {
namespace {

std::string hexOffset(std::uint64_t offset) {
  char text[24];
  // "%08llX" pads to eight digits but writes more when needed, such as nine for 0x100000000; 24
  // characters hold "0x", sixteen digits and the terminator.
  std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(offset));
  return text;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A number in hexadecimal ("0x1F", "1Fh") or decimal; none for anything else
// or a number past 64 bits.
std::optional<std::uint64_t> number(std::string_view text) {
  int base = 10;
  // The size check keeps "0x" alone in base 10, where it then fails as a number with a trailing
  // "x".
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
    text.remove_suffix(1);
    base = 16;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars takes no sign or spaces and reports values past 64 bits as an error, so all of
  // these and any trailing junk such as "12ab" give no number.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string groupedDecimal(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Commas go in from the right: "1021617" gets one at 4 ("1021,617"), then at 1 ("1,021,617"),
  // and the loop stops once three or fewer digits remain before `at`.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string positionText(std::uint64_t pageStart, std::uint64_t size) {
  const std::string bytes = groupedDecimal(size) + (size == 1 ? " byte" : " bytes");
  if (pageStart >= size) return bytes;
  // `pageStart < size` here, so `bytesOnPage` is at least 1 and `last` cannot fall below
  // `pageStart`.
  const std::uint64_t last = pageStart + bytesOnPage(pageStart, size) - 1;
  return hexOffset(pageStart) + "\u2013" + hexOffset(last) + " of " + bytes;
}

OffsetAnswer parseOffset(std::string_view text, std::uint64_t marked, std::uint64_t size) {
  text = trimmed(text);
  // Tested before "end" so that `size - 1` never wraps for an empty file.
  if (size == 0) return {std::nullopt, "The file is empty"};
  if (equalsIgnoringCase(text, "end")) return {size - 1, {}};
  const char sign = text.empty() ? 0 : text.front();
  // Trimming again after the sign lets "+ 16" through.
  if (sign == '+' || sign == '-') text = trimmed(text.substr(1));
  const std::optional<std::uint64_t> value = number(text);
  if (!value)
    return {std::nullopt, "\"" + std::string(text) + "\" is no offset: give 0x1F40, 8000, +0x100, -16 or end"};
  std::uint64_t offset = *value;
  if (sign == '-') {
    if (*value > marked) return {std::nullopt, "That is before the start of the file"};
    offset = marked - *value;
  } else if (sign == '+') {
    offset = marked + *value;
    // An unsigned sum smaller than `marked` has wrapped; UINT64_MAX then fails the past-the-end
    // test below.
    if (offset < marked) offset = UINT64_MAX;  // past any file
  }
  if (offset >= size)
    return {std::nullopt, hexOffset(offset) + " is past the end of the file (" + groupedDecimal(size) + " bytes)"};
  return {offset, {}};
}

BytePlace bytePlace(int index) {
  const int column = index % kBytesPerLine;
  return {index / kBytesPerLine, column * 3, kBytesPerLine * 3 + 1 + column};
}

}  // namespace zen::dump
