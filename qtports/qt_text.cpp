/*
 * Thin wrappers that carry port texts and paths to QString and back, through Qt's Latin-1 and
 * file-name conversions.
 */
#include "qtports/qt_text.h"

#include <QFile>

#include "core/printable_text.h"

namespace zen::qtports {

QString fromLatin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
std::string toLatin1(const QString& text) { return text.toLatin1().toStdString(); }
QString fromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string toPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
// core::printableText does the escaping; its result is then read as UTF-8.
QString displayPath(std::string_view path) { return QString::fromStdString(core::printableText(path)); }

}  // namespace zen::qtports
