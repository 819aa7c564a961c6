#pragma once
// Scroll bar port: the report pane's page scroll bar. Its position is a page
// number from 0 to maximum(); the owner of the bar calls the function given
// to setOnChange whenever the position changes, by the user or by setValue.

#include <functional>

namespace zen::core {

class ScrollBar {
 public:
  virtual ~ScrollBar() = default;
  virtual int value() const = 0;
  virtual void setValue(int value) = 0;  // kept within 0 … maximum()
  virtual int maximum() const = 0;
  virtual void setMaximum(int maximum) = 0;
  virtual void setOnChange(std::function<void()> onChange) = 0;
};

}  // namespace zen::core
