#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

using testing::ScopedEnv;

TEST(Clock, DateTextInTheProcessTimeZone) {
  // 826034709 is 1996-03-05 14:05:09 UTC.
  {
    ScopedEnv tz("TZ", "UTC0");
    EXPECT_EQ(FormatDateText(826034709u), "Tue Mar 05 14:05:09 1996\n");
  }
  {
    ScopedEnv tz("TZ", "EST5");
    EXPECT_EQ(FormatDateText(826034709u), "Tue Mar 05 09:05:09 1996\n");
  }
  ::tzset();
  EXPECT_EQ(FormatDateText(0).size(), 25u);
}

TEST(Clock, NetTimeIsSecondsSince1970) {
  auto before = static_cast<std::uint32_t>(std::time(nullptr));
  std::uint32_t t = CurrentNetTime();
  auto after = static_cast<std::uint32_t>(std::time(nullptr));
  EXPECT_LE(before, t);
  EXPECT_LE(t, after);
}

}  // namespace
}  // namespace platform
