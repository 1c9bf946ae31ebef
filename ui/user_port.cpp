/*
 * Carries out commands' user requests by forwarding them to the free functions and the one
 * borrowed Screens.
 */
#include "ui/user_port.h"

#include "textui/boxes.h"
#include "ui/editor.h"
#include "ui/fixed_colours.h"

namespace ui {

bool ScreenUserPort::AskYesNo(const commands::YesNoQuestion& q) {
  const fixed::QuestionColours c = fixed::ForQuestion(q.look);
  return textui::AskYesNo(screens_.display(), q.question, q.column, q.row, c.frame, c.text);
}

// Without the ui:: prefix the name would find this three-argument member, and the four-argument
// call would not compile.
void ScreenUserPort::EditFile(const std::string& name_or_pattern, int column, int row) {
  ui::EditFile(screens_, name_or_pattern, column, row);
}

void ScreenUserPort::ReopenMainWindows() {
  screens_.OpenMainWindows();
}

}  // namespace ui
