#pragma once
// How texts and paths cross between the ports and Qt: port texts are
// Latin-1, one byte one character (the game's files and the system's own
// texts); paths are the file system's own bytes.

#include <QString>
#include <string>

namespace zen::qtports {

QString fromLatin1(const std::string& text);
std::string toLatin1(const QString& text);
QString fromPath(const std::string& path);
std::string toPath(const QString& path);

}  // namespace zen::qtports
