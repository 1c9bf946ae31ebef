#include "packet/group_list.h"

#include "platform/ascii.h"
#include "platform/leading_number.h"
#include "platform/text_file.h"

namespace packet {

bool ReadGroupLines(const std::string& network_dir, std::vector<std::string>& lines) {
  lines.clear();
  platform::TextReader reader;
  if (!reader.Open(network_dir + "BBSLIST.0")) return false;
  // Whole lines: read in pieces, the rest of a long title would be taken for the area marker's
  // line (and no group listed at all), and the rest of a long group line for another group.
  std::string line;
  if (!reader.ReadLine(line, platform::kWholeLine)) return false;  // line 1: free text
  if (!reader.ReadLine(line, platform::kWholeLine)) return false;
  if (line.size() < 2 || line[0] != ':' || platform::AsciiUpper(line[1]) != 'A') return false;
  while (reader.ReadLine(line, platform::kWholeLine)) {
    if (line.size() > kGroupListPiece) line.resize(kGroupListPiece);
    lines.push_back(line);
  }
  return true;
}

bool NamesAGroup(std::string_view line) {
  return platform::LeadingInteger(line) != 0;
}

}  // namespace packet
