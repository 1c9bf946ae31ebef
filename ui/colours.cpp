#include "ui/colours.h"

#include <array>
#include <string>

#include "platform/ascii.h"
#include "platform/text_file.h"

namespace ui {
namespace {

constexpr std::array<std::string_view, 16> kColourNames = {
    "BLACK",    "BLUE",         "GREEN",    "CYAN",      "RED",        "MAGENTA",
    "BROWN",    "LIGHTGRAY",    "DARKGRAY", "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN",
    "LIGHTRED", "LIGHTMAGENTA", "YELLOW",   "WHITE"};

using platform::AsciiStartsWithNoCase;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The text after the first run of '=' up to the next '=' or the end; none when the line has
// nothing after its separator.
std::optional<std::string_view> ValueOf(std::string_view line) {
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::size_t start = line.find_first_not_of('=', eq);
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t end = line.find('=', start);
  return line.substr(start, end == std::string_view::npos ? end : end - start);
}

std::uint16_t ValueOfLine(std::string_view line) {
  std::optional<std::string_view> found = ValueOf(line);
  if (!found) return 0;
  std::string_view value = *found;
  // Only a line end goes: a last line without one keeps its last character.
  if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
  if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  // Blanks after a name would otherwise make it match nothing.
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  if (!value.empty() && std::isdigit(static_cast<unsigned char>(value.front()))) {
    std::uint16_t number = 0;
    for (char c : value) {
      if (!std::isdigit(static_cast<unsigned char>(c))) break;
      number = static_cast<std::uint16_t>(number * 10u + static_cast<unsigned>(c - '0'));
    }
    return number;
  }
  return ColourByName(value);
}

}  // namespace

std::uint16_t ColourByName(std::string_view text) {
  for (std::size_t i = 0; i < kColourNames.size(); ++i) {
    if (AsciiStartsWithNoCase(kColourNames[i], text)) return static_cast<std::uint16_t>(i);
  }
  return 0;
}

std::optional<std::uint16_t> ReadColourKey(std::string_view key) {
  platform::TextReader file;
  if (!file.Open(kColourFile) && !file.Open(kHostColourFile)) return std::nullopt;
  std::string line;
  while (file.ReadLine(line, kColourLineChars)) {
    if (AsciiStartsWithNoCase(line, key)) {
      file.Close();
      return ValueOfLine(line);
    }
  }
  file.Close();
  return 0;
}

}  // namespace ui
