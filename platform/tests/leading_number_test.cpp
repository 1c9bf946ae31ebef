/*
 * Runs one table of strings through LeadingInteger, LeadingInteger16 and LeadingUnsigned16, so
 * that the three readers agree on what counts as a leading number. They differ only past a limit:
 * the first holds at the ends of int, the second wraps modulo 65536, and the third refuses.
 */
#include "platform/leading_number.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LeadingNumber, ReadsLikeTheDosRuntime) {
  const struct {
    const char* text;
    int value;
    // Wraps from the number as typed, not from the held int: 99999999999 leaves 59391, whereas
    // 2147483647 would leave 65535.
    std::uint16_t value16;
    bool fits16;  // 0 to 65535: LeadingUnsigned16 gives it, unwrapped
    const char* why;
  } cases[] = {
      {"12 Region\n", 12, 12, true, "a group line with its name"},
      {"  7\n", 7, 7, true, "leading blanks"},
      {"\t 9\n", 9, 9, true, "tabs are blanks too"},
      {"+4", 4, 4, true, "a plus sign"},
      {"-3x", -3, 65533, false, "a minus sign; 16 bits wrap"},
      {"-1", -1, 65535, false, "the highest 16-bit value"},
      {"-0", 0, 0, true, "a minus sign before zero is still zero"},
      {"0012", 12, 12, true, "leading zeros"},
      {"00", 0, 0, true, "zeros only"},
      {"65535", 65535, 65535, true, "the highest that fits"},
      {"65536", 65536, 0, false, "the lowest that does not"},
      {"65537", 65537, 1, false, "16 bits wrap past 65535"},
      {"70000", 70000, 4464, false, "a typed node number that does not fit"},
      {"Region 4", 0, 0, true, "a letter first"},
      {"\n", 0, 0, true, "an empty line is group 0"},
      {"", 0, 0, true, "nothing at all"},
      {"99999999999", 2147483647, 59391, false, "int held at its limit, 16 bits still wrap"},
      {"-99999999999", -2147483647 - 1, 6145, false, "and the lower limit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeadingInteger(c.text), c.value) << '"' << c.text << "\": " << c.why;
    EXPECT_EQ(LeadingInteger16(c.text), c.value16) << '"' << c.text << "\": " << c.why;
    // No row has 12345 as its value, so a refused call that still wrote to its output would show
    // up below.
    std::uint16_t fitted = 12345;
    EXPECT_EQ(LeadingUnsigned16(c.text, fitted), c.fits16) << '"' << c.text << "\": " << c.why;
    EXPECT_EQ(fitted, c.fits16 ? c.value16 : 12345) << '"' << c.text << "\": " << c.why;
  }
}

}  // namespace
}  // namespace platform
