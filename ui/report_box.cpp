#include "ui/report_box.h"

#include "ui/fixed_colours.h"

namespace ui {

ScrollListLook ReportBoxLook(const std::string& title, const textui::Window& status) {
  ScrollListLook look;
  look.title = title;
  // Report lines run past the box (a summary, a changed system): Left and Right are named.
  look.header = "Up/Down/PgUp/PgDn to read, Left/Right long lines, Enter or Esc to go on";
  look.column = 2;
  look.row = 2;
  look.width = 78;
  look.height = 17;
  look.frame = textui::FrameStyle::double_line;
  look.frame_attr = status.frame_attr();
  look.title_attr = status.title_attr();
  look.text_attr = status.text_attr();
  look.header_attr = fixed::ForReportRole(commands::ReportRole::heading, status.text_attr());
  look.highlight_attr = fixed::ReportHighlight(status.text_attr());
  return look;
}

std::vector<ListRow> ReportRows(const std::vector<commands::ReportLine>& lines,
                                std::uint8_t text_attr) {
  std::vector<ListRow> rows;
  rows.reserve(lines.size());
  // Every row takes the bar, so Up and Down read through the whole report line by line.
  for (const commands::ReportLine& line : lines) {
    rows.push_back({{}, line.text, true, fixed::ForReportRole(line.role, text_attr)});
  }
  return rows;
}

void ShowReportBox(textui::Display& display, const textui::Window& status, const std::string& title,
                   const std::vector<commands::ReportLine>& lines) {
  ScrollList list;
  if (!list.Open(display.screen, ReportBoxLook(title, status))) return;
  list.SetRows(ReportRows(lines, status.text_attr()));
  list.Run(display);
  list.Close();
}

void ScreenReportPort::ShowReport(const std::string& title,
                                  const std::vector<commands::ReportLine>& lines) {
  ShowReportBox(screens_.display(), screens_.status_window(), title, lines);
}

}  // namespace ui
