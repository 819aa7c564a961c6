#pragma once
// Texts taken from files (member names, texture texts) as the console
// programs print them: control characters (below 0x20, and 0x7F) become
// "\xNN" with two upper-case hex digits, so a name can neither forge output
// lines nor send terminal escapes. Every other byte stays as it is, so an
// ordinary name prints unchanged.

#include <string>
#include <string_view>

namespace zen::core {

std::string printableText(std::string_view bytes);

}  // namespace zen::core
