#pragma once
// A picture of a window as it is drawn now, written as a PNG file through the
// project's output helper (a temporary file renamed into place).

#include <QWidget>
#include <filesystem>
#include <string>

namespace zen::explorer {

// Empty on success, else why the picture could not be written.
std::string writeWindowPicture(QWidget& window, const std::filesystem::path& output);

}  // namespace zen::explorer
