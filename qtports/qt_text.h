#pragma once
// How texts and paths cross between the ports and Qt: port texts are
// Latin-1, one byte one character (the game's files and the system's own
// texts); paths are the file system's own bytes.

#include <QString>
#include <string>
#include <string_view>

namespace zen::qtports {

QString fromLatin1(const std::string& text);
std::string toLatin1(const QString& text);
// Qt's own path conversions, for paths that are text (UTF-8). Bytes that
// are no UTF-8 do not survive them: Qt turns them into U+FFFD, and the path
// no longer names the file.
QString fromPath(const std::string& path);
std::string toPath(const QString& path);
// A path or file name as the user reads it: printable UTF-8 as it is, every
// other byte (a Latin-1 letter, a control character) as "\xNN". For showing
// only; the bytes themselves are what opens the file.
QString displayPath(std::string_view path);

}  // namespace zen::qtports
