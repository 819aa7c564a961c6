#pragma once
// Scripted stand-ins for the window's ports, for handler tests: a file dialog
// that answers from a queue, message boxes that record what they were asked,
// a member list, a report pane and a scroll bar kept in memory.

#include <algorithm>
#include <deque>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/dialogs.h"
#include "core/ports/member_list.h"
#include "core/ports/report_pane.h"
#include "core/ports/scroll_bar.h"

namespace zen::testsupport {

// Each use takes the next scripted answer: a path (with the filter index the
// user picked) or a cancel. With no answer left, the dialog is cancelled.
class ScriptedFileDialog final : public core::FileDialog {
 public:
  struct Answer {
    std::optional<std::string> path;  // nothing: the user cancels
    int filterIndex = 1;
  };
  std::deque<Answer> answers;
  std::vector<core::FileDialogSettings> shown;  // the settings at each use
  int saves = 0, opens = 0;

  void choose(std::string path, int filterIndex = 1) { answers.push_back({std::move(path), filterIndex}); }
  void cancel() { answers.push_back({std::nullopt, 1}); }

  bool showOpen() override { return answer(++opens); }
  bool showSave() override { return answer(++saves); }

 private:
  bool answer(int) {
    shown.push_back(settings);
    if (answers.empty()) return false;
    Answer a = answers.front();
    answers.pop_front();
    if (!a.path) return false;
    settings.fileName = *a.path;
    settings.filterIndex = a.filterIndex;
    return true;
  }
};

// Yes/No questions are answered from a queue (No when it is empty).
class ScriptedMessageBoxes final : public core::MessageBoxes {
 public:
  struct Message {
    std::string text, title;
    core::MessageIcon icon;
  };
  std::deque<bool> answers;
  std::vector<std::string> questions;
  std::vector<std::string> questionTitles;
  std::vector<Message> messages;

  bool askYesNo(const std::string& text, const std::string& title) override {
    questions.push_back(text);
    questionTitles.push_back(title);
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  void show(const std::string& text, const std::string& title, core::MessageIcon icon) override {
    messages.push_back({text, title, icon});
  }
};

// Rows in memory; the display order follows the sort state (a stable text
// sort, as the window's view does it), selections are set by display position.
class MemoryMemberList final : public core::MemberList {
 public:
  void clear() override {
    m_rows.clear();
    m_selected.clear();
  }
  void addRows(std::vector<core::MemberRow> rows) override {
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    ++addCalls;
  }
  int count() const override { return static_cast<int>(m_rows.size()); }
  const core::MemberRow& row(int index) const override { return m_rows.at(static_cast<std::size_t>(index)); }
  std::vector<int> selectedRows() const override { return m_selected; }
  core::SortState sortState() const override { return m_sort; }
  void setSortState(core::SortState state) override { m_sort = state; }

  // The row indices in display order.
  std::vector<int> displayOrder() const {
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (m_sort.column < 0) return order;
    auto key = [&](int i) -> const std::string& {
      return m_sort.column == 0 ? m_rows[i].text : m_rows[i].subItems[m_sort.column - 1];
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return m_sort.order == core::SortOrder::Ascending ? key(a) < key(b) : key(b) < key(a);
    });
    return order;
  }
  // Selects the row shown at `position`, as a click would.
  void selectDisplayed(int position) { m_selected = {displayOrder().at(static_cast<std::size_t>(position))}; }
  void selectNone() { m_selected.clear(); }

  int addCalls = 0;

 private:
  std::vector<core::MemberRow> m_rows;
  std::vector<int> m_selected;
  core::SortState m_sort;
};

class MemoryReportPane final : public core::ReportPane {
 public:
  void setText(std::string text) override {
    m_text = std::move(text);
    ++sets;
  }
  std::string text() const override { return m_text; }
  int sets = 0;

 private:
  std::string m_text;
};

class MemoryScrollBar final : public core::ScrollBar {
 public:
  int value() const override { return m_value; }
  void setValue(int value) override {
    value = std::clamp(value, 0, m_maximum);
    if (value == m_value) return;
    m_value = value;
    if (m_onChange) m_onChange();
  }
  int maximum() const override { return m_maximum; }
  void setMaximum(int maximum) override {
    m_maximum = std::max(maximum, 0);
    if (m_value > m_maximum) setValue(m_maximum);
  }
  void setOnChange(std::function<void()> onChange) override { m_onChange = std::move(onChange); }

 private:
  int m_value = 0;
  int m_maximum = 0;
  std::function<void()> m_onChange;
};

}  // namespace zen::testsupport
