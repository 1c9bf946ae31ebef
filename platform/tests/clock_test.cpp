/*
 * Checks the count of seconds since 1970, kept in 32 unsigned bits, and the date text made from
 * it. The text depends on TZ, so tests that compare whole texts set it for a scope and call
 * tzset() afterwards, which makes the C library read the zone afresh. CurrentNetTime() and
 * CurrentDateText() both follow a replaceable source, and the test that replaces it puts the real
 * clock back.
 */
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
    // EST5 lies five hours behind UTC, so 14:05:09 becomes 09:05:09.
    EXPECT_EQ(FormatDateText(826034709u), "Tue Mar 05 09:05:09 1996\n");
  }
  ::tzset();
  // Only the length is compared, because the zone here is whatever the run was started with.
  EXPECT_EQ(FormatDateText(0).size(), 25u);
}

TEST(Clock, DateTextAtTheEdgesOfTheStamp) {
  // The stamp is an unsigned 32-bit count: past 2038 it must not turn negative.
  const struct {
    const char* tz;
    std::uint32_t t;
    const char* text;
    const char* why;
  } rows[] = {
      {"UTC0", 0x7FFFFFFFu, "Tue Jan 19 03:14:07 2038\n", "the last second a signed count holds"},
      {"UTC0", 0x80000000u, "Tue Jan 19 03:14:08 2038\n", "the next one"},
      {"UTC0", 0xFFFFFFFFu, "Sun Feb 07 06:28:15 2106\n", "the last one of the field"},
      {"EST5", 0u, "Wed Dec 31 19:00:00 1969\n", "local time before 1970"},
      {"UTC0", 946684800u, "Sat Jan 01 00:00:00 2000\n", "midnight"},
      {"EST5EDT,M3.2.0,M11.1.0", 1710054000u, "Sun Mar 10 03:00:00 2024\n",
       "the first second of summer time"},
      {"EST5EDT,M3.2.0,M11.1.0", 1710053999u, "Sun Mar 10 01:59:59 2024\n", "the last before it"},
  };
  // Read as signed, 0x80000000 would land in 1901. 1710054000 is 07:00:00 UTC, 02:00 in EST, the
  // moment the clock jumps to 03:00.
  for (const auto& r : rows) {
    ScopedEnv tz("TZ", r.tz);
    EXPECT_EQ(FormatDateText(r.t), r.text) << r.t << " in " << r.tz << ": " << r.why;
  }
  ::tzset();
}

TEST(Clock, NetTimeIsSecondsSince1970) {
  // The bounds are inclusive because all three readings may fall in the same second.
  auto before = static_cast<std::uint32_t>(std::time(nullptr));
  std::uint32_t t = CurrentNetTime();
  auto after = static_cast<std::uint32_t>(std::time(nullptr));
  EXPECT_LE(before, t);
  EXPECT_LE(t, after);
}

TEST(Clock, ASetSourceIsReadUntilTheRealClockIsPutBack) {
  std::uint32_t now = 826034709u;
  // The lambda reads now by reference: a later change shows without setting the source again, and
  // the source must be replaced before now goes out of scope.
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
  // Passing the empty source back restores the real clock and returns the one that was in force.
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
