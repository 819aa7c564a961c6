#pragma once
// Texts taken from files (member names, texture texts) as the console
// programs print them: control characters (below 0x20, 0x7F, and the C1
// controls U+0080..U+009F) and every byte that is not part of valid UTF-8
// become "\xNN" with two upper-case hex digits, so a name can neither forge
// output lines nor send terminal escapes. Printable UTF-8 stays as it is, so
// an ordinary name prints unchanged; a Latin-1 name shows its accented
// letters as escapes.

#include <string>
#include <string_view>

namespace zen::core {

std::string printableText(std::string_view bytes);

}  // namespace zen::core
