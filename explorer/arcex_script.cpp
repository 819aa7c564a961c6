/*
 * Builds the lines of a command script that changes to a folder, runs the archiver to extract each
 * chosen member from its ".zip" and deletes that file, every argument double-quoted and every line
 * ended by CR LF. The safety checks reject text holding quotes, percent signs, the shell's
 * operator characters, line breaks or NUL. `memberChosen` decides per member: all, only the
 * selected ones, or those matching a pattern.
 */
#include "explorer/arcex_script.h"

#include <cctype>

#include "archive/path_helpers.h"

namespace zen::explorer {

namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Only spaces are trimmed; text of spaces alone gives an empty string.
std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string scriptCdLine(const std::string& destination) { return "cd " + quoted(destination) + std::string(kCrLf); }

// The Windows 9x shell is "command", later ones "cmd"; ".zip" is appended to the member name.
std::string scriptExtractLine(bool win9x, const std::string& archiverPath, const std::string& memberName) {
  return std::string(win9x ? "command " : "cmd ") + "/c " + quoted(archiverPath) + " -Extract " +
         quoted(memberName + ".zip") + std::string(kCrLf);
}

std::string scriptDelLine(const std::string& memberName) { return "Del " + quoted(memberName + ".zip") + std::string(kCrLf); }

bool isScriptSafeText(std::string_view text) {
  // The explicit length of 10 keeps the final NUL in the set, which a plain literal would end
  // before.
  return text.find_first_of(std::string_view("\"%&|<>^\r\n\0", 10)) == std::string_view::npos;
}

bool isScriptSafeName(std::string_view name) { return archive::isPlainFileName(name) && isScriptSafeText(name); }

// Any mode other than the two constants matches by pattern.
bool memberChosen(int mode, const std::string& pattern, const std::string& name, bool selected) {
  if (mode == kAllFiles) return true;
  if (mode == kSelectedFiles) return selected;
  // A blank pattern chooses no member.
  if (trimmed(pattern).empty()) return false;
  const auto star = pattern.find('*');
  // Without a star the pattern must equal the whole name, spaces around either ignored, case
  // ignored.
  if (star == std::string::npos) return equalIgnoringCase(trimmed(pattern), trimmed(name));
  // The text before the first star must begin the name.
  if (star > 0 && (name.size() < star || !equalIgnoringCase(std::string_view(name).substr(0, star), std::string_view(pattern).substr(0, star))))
    return false;
  // The pattern's extension with its stars removed must end the file name, case ignored; an empty
  // one accepts any name that passed the prefix test.
  std::string ending = archive::GetExtension(pattern);
  std::erase(ending, '*');
  if (ending.empty()) return true;
  const std::string file = archive::GetFileName(name);
  return file.size() >= ending.size() && equalIgnoringCase(std::string_view(file).substr(file.size() - ending.size()), ending);
}

}  // namespace zen::explorer
