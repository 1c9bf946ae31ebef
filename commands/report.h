// A report a command shows the coordinator before asking for a decision: lines with a role each,
// read in a box the screens draw (the menu) or wherever a test puts them. Commands never draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace commands {

// How a report line is shown; `pending` is the warning that must stand out.
enum class ReportRole : std::uint8_t { summary, heading, error, warning, pending, change, note };

struct ReportLine {
  ReportRole role = ReportRole::note;
  std::string text;
};

class ReportPort {
 public:
  virtual ~ReportPort() = default;
  // Shows the lines until the coordinator has read them (Enter or Escape on the screen).
  virtual void ShowReport(const std::string& title, const std::vector<ReportLine>& lines) = 0;
};

}  // namespace commands
