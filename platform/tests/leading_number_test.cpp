#include "platform/leading_number.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LeadingNumber, ReadsLikeTheDosRuntime) {
  const struct {
    const char* text;
    int value;
    std::uint16_t value16;
    const char* why;
  } cases[] = {
      {"12 Region\n", 12, 12, "a group line with its name"},
      {"  7\n", 7, 7, "leading blanks"},
      {"\t 9\n", 9, 9, "tabs are blanks too"},
      {"+4", 4, 4, "a plus sign"},
      {"-3x", -3, 65533, "a minus sign; 16 bits wrap"},
      {"-1", -1, 65535, "the highest 16-bit value"},
      {"0012", 12, 12, "leading zeros"},
      {"00", 0, 0, "zeros only"},
      {"65537", 65537, 1, "16 bits wrap past 65535"},
      {"70000", 70000, 4464, "a typed node number that does not fit"},
      {"Region 4", 0, 0, "a letter first"},
      {"\n", 0, 0, "an empty line is group 0"},
      {"", 0, 0, "nothing at all"},
      {"99999999999", 2147483647, 59391, "int held at its limit, 16 bits still wrap"},
      {"-99999999999", -2147483647 - 1, 6145, "and the lower limit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeadingInteger(c.text), c.value) << '"' << c.text << "\": " << c.why;
    EXPECT_EQ(LeadingInteger16(c.text), c.value16) << '"' << c.text << "\": " << c.why;
  }
}

}  // namespace
}  // namespace platform
