// A UserPort that answers from a script and records what it was asked, and a ReportPort that
// records the reports it was shown and when.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "commands/context.h"

namespace nodelist::testing {

struct EditCall {
  std::string name;
  int column, row;
  bool operator==(const EditCall&) const = default;
};

struct ShownReport {
  std::string title;
  std::vector<commands::ReportLine> lines;
  std::size_t questions_before = 0;  // how many questions had been asked when it was shown
  std::size_t edits_before = 0;
};

class ScriptedUser : public commands::UserPort, public commands::ReportPort {
 public:
  explicit ScriptedUser(std::deque<bool> answers = {}) : answers_(std::move(answers)) {}

  bool AskYesNo(const commands::YesNoQuestion& q) override {
    asked.push_back(q);
    if (on_ask) on_ask(q);
    if (answers_.empty()) {
      ADD_FAILURE() << "unexpected question: " << q.question;
      return false;
    }
    bool a = answers_.front();
    answers_.pop_front();
    return a;
  }
  void EditFile(const std::string& name, int column, int row) override {
    edits.push_back({name, column, row});
  }
  void ReopenMainWindows() override { ++reopens; }
  void ShowReport(const std::string& title,
                  const std::vector<commands::ReportLine>& lines) override {
    reports.push_back({title, lines, asked.size(), edits.size()});
  }

  std::size_t unanswered() const { return answers_.size(); }
  std::vector<std::string> questions() const {
    std::vector<std::string> q;
    for (const auto& a : asked) q.push_back(a.question);
    return q;
  }

  std::vector<commands::YesNoQuestion> asked;
  std::vector<EditCall> edits;
  int reopens = 0;
  std::vector<ShownReport> reports;
  std::function<void(const commands::YesNoQuestion&)> on_ask;

 private:
  std::deque<bool> answers_;
};

}  // namespace nodelist::testing
