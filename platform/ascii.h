// ASCII letter case, the same under every locale: only a-z and A-Z change.
#pragma once

#include <string>
#include <string_view>

namespace platform {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Key codes and characters alike.
constexpr int AsciiLower(int c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

constexpr bool AsciiSameLetter(char a, char b) {
  return AsciiUpper(a) == AsciiUpper(b);
}

// A control code: below 32, and 127 (DEL).
constexpr bool IsControlCode(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

// The text with every control code (below 32, and 127) as a blank: a text read from a file,
// made fit to show on a terminal or in a form.
inline std::string BlankControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (IsControlCode(c)) c = ' ';
  }
  return out;
}

// The text with every control code as ^ and its letter (127 as ^?): bytes from a file shown as
// they are, yet with nothing a terminal would act on.
inline std::string CaretControls(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (IsControlCode(c)) {
      out += '^';
      out += c == '\x7F' ? '?' : static_cast<char>(c + 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

inline bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!AsciiSameLetter(a[i], b[i])) return false;
  }
  return true;
}

inline bool AsciiStartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (!AsciiSameLetter(text[i], prefix[i])) return false;
  }
  return true;
}

}  // namespace platform
