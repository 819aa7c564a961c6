#pragma once
// Small path helpers shared by the explorer and the archive writers. Paths use
// the platform separator "/".

#include <string>
#include <string_view>

namespace zen::archive {

// The text after the last ".", or empty when there is none.
std::string GetExtension(std::string_view path);
// The text after the last separator, or the whole argument when there is none.
std::string GetFileName(std::string_view path);
// The text up to and including the last separator, or the whole argument when there is none.
std::string GetPath(std::string_view path);
// True when the path names an existing entry (file, folder or other); false on any error.
bool FileExists(const std::string& path);

// True when both paths name one existing file (through links, other
// spellings or hard links).
bool isSameFile(const std::string& a, const std::string& b);

// A member name that may be used as a file name inside a destination folder:
// not empty, not "." or "..", and without "/", "\" or NUL. Anything else
// could write outside the folder.
bool isPlainFileName(std::string_view name);

}  // namespace zen::archive
