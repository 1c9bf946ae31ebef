// The box a command's report is read in before its question: the status window's frame, title
// and text colours, each line in the colour of its role (fixed_colours.h).
#pragma once

#include <string>
#include <vector>

#include "commands/report.h"
#include "textui/terminal.h"
#include "textui/window.h"
#include "ui/screens.h"
#include "ui/scroll_list.h"

namespace ui {

// Rows 2-18, above the status window, so its messages stay in sight.
ScrollListLook ReportBoxLook(const std::string& title, const textui::Window& status);

std::vector<ListRow> ReportRows(const std::vector<commands::ReportLine>& lines,
                                std::uint8_t text_attr);

// Shows the lines until Enter or Escape (Up/Down/PgUp/PgDn/Home/End to read, Left/Right for
// long lines), then puts back the screen beneath.
void ShowReportBox(textui::Display& display, const textui::Window& status, const std::string& title,
                   const std::vector<commands::ReportLine>& lines);

class ScreenReportPort : public commands::ReportPort {
 public:
  explicit ScreenReportPort(Screens& screens) : screens_(screens) {}
  void ShowReport(const std::string& title,
                  const std::vector<commands::ReportLine>& lines) override;

 private:
  Screens& screens_;
};

}  // namespace ui
