// The headless screen for form tests: a terminal that keeps every presented screen, and a
// UserPort whose Y/N boxes are drawn on that screen and answered from the key script.
#pragma once

#include <string>
#include <vector>

#include "commands/context.h"
#include "nodelist/tests/scripted_user.h"
#include "textui/boxes.h"
#include "textui/terminal.h"
#include "ui/fixed_colours.h"

namespace ui::testing {

using nodelist::testing::EditCall;

class RecordingTerminal : public textui::HeadlessTerminal {
 public:
  void Present(const textui::Screen& screen) override {
    HeadlessTerminal::Present(screen);
    screens.push_back(screen);
  }
  // The last presented screen whose row holds the text, or nullptr.
  const textui::Screen* Showing(int row, const std::string& text) const {
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
      if (it->RowText(row).find(text) != std::string::npos) return &*it;
    }
    return nullptr;
  }
  std::vector<textui::Screen> screens;
};

class ScreenUser : public commands::UserPort {
 public:
  explicit ScreenUser(textui::Display& display) : display_(display) {}
  bool AskYesNo(const commands::YesNoQuestion& q) override {
    asked.push_back(q);
    screens_at_question.push_back(display_.screen);
    const fixed::QuestionColours c = fixed::ForQuestion(q.look);
    return textui::AskYesNo(display_, q.question, q.column, q.row, c.frame, c.text);
  }
  void EditFile(const std::string& name, int column, int row) override {
    edits.push_back({name, column, row});
  }
  void ReopenMainWindows() override {}

  std::vector<std::string> questions() const {
    std::vector<std::string> q;
    for (const auto& a : asked) q.push_back(a.question);
    return q;
  }

  std::vector<commands::YesNoQuestion> asked;
  std::vector<textui::Screen> screens_at_question;  // the screen as the question came
  std::vector<EditCall> edits;

 private:
  textui::Display& display_;
};

}  // namespace ui::testing
