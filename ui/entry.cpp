/*
 * Converts typed text in place or to a number, one character at a time and for ASCII letters and
 * decimal digits only.
 */
#include "ui/entry.h"

#include <cctype>

namespace ui {

bool UpperCaseEntry(std::string& entry) {
  bool changed = false;
  for (char& c : entry) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
      changed = true;
    }
  }
  return changed;
}

std::uint16_t EntryNumber(std::string_view entry) {
  std::size_t i = 0;
  while (i < entry.size() && std::isspace(static_cast<unsigned char>(entry[i]))) ++i;
  bool negative = false;
  if (i < entry.size() && (entry[i] == '+' || entry[i] == '-')) negative = entry[i++] == '-';
  // Digits are gathered until the first other character, modulo 65536: "12ab" gives 12, "65537"
  // gives 1, and "-1" gives 65535.
  std::uint16_t value = 0;
  for (; i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i])); ++i) {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(entry[i] - '0'));
  }
  return negative ? static_cast<std::uint16_t>(0u - value) : value;
}

}  // namespace ui
