#include "core/printable_text.h"

namespace zen::core {

namespace {

// The length of the valid UTF-8 sequence at the start of `bytes` that
// encodes a printable character, or 0 when the first byte must be escaped:
// a control character (C0, DEL or C1), or a byte that starts no valid
// sequence (a stray continuation byte, an overlong form, a surrogate, a code
// point beyond U+10FFFF, a sequence cut short).
std::size_t printableLength(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead < 0x20 || lead == 0x7F ? 0 : 1;
  std::size_t length;
  char32_t point, least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, point = lead & 0x1F, least = 0xA0;  // U+0080..U+009F are the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (byte(i) & 0x3F);
  }
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  return point < least || point > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

std::string printableText(std::string_view bytes) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    if (const std::size_t n = printableLength(bytes); n > 0) {
      text.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes.front());
    text += "\\x";
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
    bytes.remove_prefix(1);
  }
  return text;
}

}  // namespace zen::core
