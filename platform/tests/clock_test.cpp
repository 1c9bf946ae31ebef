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

TEST(Clock, ASetSourceIsReadUntilTheRealClockIsPutBack) {
  std::uint32_t now = 826034709u;
  NetTimeSource before = SetNetTimeSource([&now] { return now; });
  EXPECT_FALSE(before);  // the real clock was in force
  EXPECT_EQ(CurrentNetTime(), 826034709u);
  now = 826034710u;
  EXPECT_EQ(CurrentNetTime(), 826034710u);
  {
    ScopedEnv tz("TZ", "UTC0");
    EXPECT_EQ(CurrentDateText(), "Tue Mar 05 14:05:10 1996\n");
  }
  ::tzset();
  NetTimeSource fixed = SetNetTimeSource(std::move(before));
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed(), 826034710u);
  const auto real_before = static_cast<std::uint32_t>(std::time(nullptr));
  const std::uint32_t t = CurrentNetTime();
  EXPECT_LE(real_before, t);
  EXPECT_LE(t, static_cast<std::uint32_t>(std::time(nullptr)));
}

}  // namespace
}  // namespace platform
