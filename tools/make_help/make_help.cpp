// make_help SOURCE OUTPUT: writes the help file of numbered 112-byte records from its
// readable source. Every record 1-120 must be there once, in order, with a text the help box
// can show; anything else stops the build with the line that is wrong.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ui/help_record.h"

namespace {

using ui::kHelpLineLimit;
using ui::kHelpRecordCount;

bool Fail(const std::string& source, int line_number, const std::string& why) {
  std::cerr << source << ":" << line_number << ": " << why << "\n";
  return false;
}

bool Convert(const std::string& source, std::vector<std::uint8_t>& out) {
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << source << ": cannot be opened\n";
    return false;
  }
  std::string line;
  int line_number = 0, expected = 1;
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.size() < 3 || line.find_first_not_of("0123456789") < 3)
      return Fail(source, line_number, "a record starts with its three-digit number");
    const int number = std::stoi(line.substr(0, 3));
    if (number != expected)
      return Fail(
          source, line_number,
          "record " + std::to_string(expected) + " expected, found " + std::to_string(number));
    if (line.size() > 3 && line[3] != ' ')
      return Fail(source, line_number, "one blank goes between the number and the text");
    const std::string text = line.size() > 4 ? line.substr(4) : std::string();
    if (text.size() > kHelpLineLimit)
      return Fail(source, line_number,
                  "text of " + std::to_string(text.size()) + " characters; at most " +
                      std::to_string(kHelpLineLimit) + " are shown");
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 0x20) return Fail(source, line_number, "control code");
    }
    const auto record = ui::EncodeHelpRecord({static_cast<std::uint16_t>(number), text});
    out.insert(out.end(), record.begin(), record.end());
    ++expected;
  }
  if (expected != kHelpRecordCount + 1)
    return Fail(source, line_number,
                "the file ends after record " + std::to_string(expected - 1) + " of " +
                    std::to_string(kHelpRecordCount));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_help SOURCE OUTPUT\n";
    return 2;
  }
  std::vector<std::uint8_t> bytes;
  if (!Convert(argv[1], bytes)) return 1;
  // Written beside the target and renamed over it, so a failed run leaves no half file.
  const std::string output = argv[2];
  const std::string temporary = output + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::cerr << temporary << ": cannot be written\n";
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::cerr << output << ": cannot be replaced\n";
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
