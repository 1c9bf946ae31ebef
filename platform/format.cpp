/*
 * Builds message texts as strings: printf-style formatting, where Format hands its arguments to
 * FormatV, plus helpers that frame, join and group digits.
 */
#include "platform/format.h"

#include <cstdio>
#include <vector>

namespace platform {

std::string FormatV(const char* format, va_list args) {
  // Most texts are a line: formatted once, on the stack; a longer one is formatted again into
  // a buffer of its size.
  char line[256];
  va_list copy;
  // vsnprintf uses up the list it is given, so the first pass takes a copy and `args` stays fresh
  // for the second.
  va_copy(copy, args);
  const int n = std::vsnprintf(line, sizeof line, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  // `n` leaves out the terminating null: 255 characters still fit, 256 go to the buffer.
  if (static_cast<std::size_t>(n) < sizeof line)
    return std::string(line, static_cast<std::size_t>(n));
  std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  return text;
}

std::string ErrorLine(std::string_view what) {
  std::string line = "!! ERROR:  ";
  line += what;
  line += " !!";
  return line;
}

void AddMessage(std::string& messages, std::string_view text) {
  if (!messages.empty()) messages += "; ";
  messages += text;
}

std::string Thousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A space goes in wherever a multiple of three digits remains: 1234567 gives "1 234 567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

}  // namespace platform
