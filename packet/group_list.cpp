#include "packet/group_list.h"

#include "platform/ascii.h"
#include "platform/leading_number.h"
#include "platform/text_file.h"

namespace packet {

bool ReadGroupLines(const std::string& network_dir, std::vector<std::string>& lines) {
  lines.clear();
  platform::TextReader reader;
  if (!reader.Open(network_dir + "BBSLIST.0")) return false;
  std::string line;
  if (!reader.ReadLine(line, kGroupListPiece)) return false;  // line 1: free text
  if (!reader.ReadLine(line, kGroupListPiece)) return false;
  if (line.size() < 2 || line[0] != ':' || platform::AsciiUpper(line[1]) != 'A') return false;
  while (reader.ReadLine(line, kGroupListPiece)) lines.push_back(line);
  return true;
}

bool NamesAGroup(std::string_view line) {
  return platform::LeadingInteger(line) != 0;
}

}  // namespace packet
