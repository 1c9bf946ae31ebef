/*
 * Reads a decimal number off the front of a text, without regard to the locale. SkipToDigits
 * passes blanks and at most one sign, then each reader gathers digits its own way, one clamping
 * and one wrapping. LeadingUnsigned16 builds on the clamping reader.
 */
#include "platform/leading_number.h"

#include <climits>

namespace platform {
namespace {

bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Index of the first digit, after blanks and a sign.
std::size_t SkipToDigits(std::string_view text, bool& negative) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  return i;
}

}  // namespace

int LeadingInteger(std::string_view text) {
  bool negative = false;
  long long v = 0;
  for (std::size_t i = SkipToDigits(text, negative); i < text.size() && IsDigit(text[i]); ++i) {
    v = v * 10 + (text[i] - '0');
    // Held at one past INT_MAX: the product can't overflow however many digits follow, and
    // "-2147483648" still comes out exact.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int>(v);
}

std::uint16_t LeadingInteger16(std::string_view text) {
  bool negative = false;
  unsigned v = 0;
  for (std::size_t i = SkipToDigits(text, negative); i < text.size() && IsDigit(text[i]); ++i) {
    v = (v * 10u + static_cast<unsigned>(text[i] - '0')) & 0xFFFFu;
  }
  return static_cast<std::uint16_t>(negative ? (0x10000u - v) & 0xFFFFu : v);
}

bool LeadingUnsigned16(std::string_view text, std::uint16_t& value) {
  // Clamped, not wrapped, so "4294967297" arrives as INT_MAX and is refused.
  const int v = LeadingInteger(text);
  if (v < 0 || v > 0xFFFF) return false;
  value = static_cast<std::uint16_t>(v);
  return true;
}

}  // namespace platform
