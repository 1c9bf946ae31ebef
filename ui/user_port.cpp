#include "ui/user_port.h"

#include "textui/boxes.h"
#include "ui/editor.h"

namespace ui {

bool ScreenUserPort::AskYesNo(const commands::YesNoQuestion& q) {
  return textui::AskYesNo(screens_.display(), q.question, q.column, q.row, q.frame_attr,
                          q.text_attr);
}

void ScreenUserPort::EditFile(const std::string& name_or_pattern, int column, int row) {
  ui::EditFile(screens_, name_or_pattern, column, row);
}

void ScreenUserPort::ReopenMainWindows() {
  screens_.OpenMainWindows();
}

}  // namespace ui
