#include "models/exchange/obj_numbers.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <string_view>

#include "core/printable_text.h"

namespace zen::models {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The next whitespace-separated word of `line` from `at`, or an empty view.
std::string_view nextWord(std::string_view line, std::size_t& at) {
  while (at < line.size() && isSpace(line[at])) ++at;
  const std::size_t start = at;
  while (at < line.size() && !isSpace(line[at])) ++at;
  return line.substr(start, at - start);
}

bool isVertexData(std::string_view keyword) {
  return keyword == "v" || keyword == "vn" || keyword == "vt" || keyword == "vp";
}

// Whether `word` reads as a number (as the reader would take it) that is
// not finite as a float. Words that are no numbers are the reader's affair.
bool isNonFiniteNumber(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec == std::errc::result_out_of_range) {  // too large, unless a negative exponent made it too small
    const std::size_t e = word.find_first_of("eE");
    return e == std::string_view::npos || e + 1 >= word.size() || word[e + 1] != '-';
  }
  return end != word.data() && (!std::isfinite(value) || std::abs(value) > FLT_MAX);
}

}  // namespace

std::string nonFiniteObjNumber(std::istream& in) {
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    std::string_view text = line;
    if (const std::size_t comment = text.find('#'); comment != std::string_view::npos) text = text.substr(0, comment);
    std::size_t at = 0;
    if (!isVertexData(nextWord(text, at))) continue;
    for (std::string_view word = nextWord(text, at); !word.empty(); word = nextWord(text, at))
      if (isNonFiniteNumber(word))
        return "line " + std::to_string(number) + ": \"" + core::printableText(word.substr(0, 40)) +
               "\" is no finite number";
  }
  return {};
}

}  // namespace zen::models
