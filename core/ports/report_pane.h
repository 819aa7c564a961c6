#pragma once
// Report pane port: the text pane in which meshes are reported, files are
// dumped page by page and text files are shown whole. Texts are Latin-1
// bytes, one character each, CR LF between lines.

#include <string>

namespace zen::core {

class ReportPane {
 public:
  virtual ~ReportPane() = default;
  virtual void setText(std::string text) = 0;
  virtual std::string text() const = 0;
};

}  // namespace zen::core
