/*
 * Turns the digits opening the argument file into a title prefix, and builds the colour-coded
 * notice for a verified title.
 */
#include "mailverify/stamp.h"

#include "platform/text_file.h"

namespace mailverify {

std::string ReadStampPrefix(std::span<const std::uint8_t> file_start) {
  std::string digits;
  std::size_t i = 0;
  for (; i < file_start.size() && digits.size() < kStampDigits; ++i) {
    const std::uint8_t b = file_start[i];
    if (b < '0' || b > '9') break;
    digits += static_cast<char>(b);
  }
  if (digits.empty()) return {};
  const bool text_ends =
      i == file_start.size() || file_start[i] == platform::kEndOfText || file_start[i] == 0;
  // "757605909" before a line break gives "757605909 ", but "7576059" before one gives nothing.
  if (digits.size() < kNineDigitStamp && !text_ends) return {};
  return digits + ' ';
}

std::string VerificationNotice(std::string_view shortened_title) {
  std::string n;
  // The literals are split after each \x03 because a hex escape would swallow the digit that
  // follows.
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
