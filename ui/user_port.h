// What commands ask of the coordinator, answered on the real screen.
#pragma once

#include "commands/context.h"
#include "ui/screens.h"

namespace ui {

class ScreenUserPort : public commands::UserPort {
 public:
  explicit ScreenUserPort(Screens& screens) : screens_(screens) {}
  // The kit's Y/N box at the question's place, in the colours of its look.
  bool AskYesNo(const commands::YesNoQuestion& q) override;
  // ui::EditFile.
  void EditFile(const std::string& name_or_pattern, int column, int row) override;
  // Screens::OpenMainWindows.
  void ReopenMainWindows() override;

 private:
  Screens& screens_;
};

}  // namespace ui
