#include "mailverify/stamp.h"

namespace mailverify {

std::string ReadStampPrefix(std::span<const std::uint8_t> file_start) {
  constexpr std::uint8_t kCtrlZ = 0x1A;
  std::string text;
  for (std::size_t i = 0; i < file_start.size() && text.size() < kStampChars; ++i) {
    std::uint8_t b = file_start[i];
    if (b == kCtrlZ || b == 0) break;
    if (b == '\r' && i + 1 < file_start.size() && file_start[i + 1] == '\n') continue;
    text += static_cast<char>(b);
    if (b == '\n') break;
  }
  if (text.empty()) return {};
  return text + ' ';
}

std::string VerificationNotice(std::string_view shortened_title) {
  std::string n;
  n += "\x03"
       "9-=[\x03"
       "1+Got \x03"
       "4";
  n += shortened_title;
  n += "\x03"
       "9]=-\x03"
       "0";
  return n;
}

}  // namespace mailverify
