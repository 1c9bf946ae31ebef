/*
 * Net time comes from one replaceable source, which date texts follow too; the millisecond and
 * nanosecond readings go straight to the system clocks, so a replaced source leaves them
 * unchanged.
 */
#include "platform/clock.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

namespace platform {
namespace {

NetTimeSource& SourceInForce() {
  // Built on first use, so a call during another file's static initialization still finds it
  // ready.
  static NetTimeSource source;
  return source;
}

}  // namespace

std::uint32_t CurrentNetTime() {
  const NetTimeSource& source = SourceInForce();
  if (source) return source();
  // Unsigned 32 bits hold the seconds until 2106, then wrap to 0.
  return static_cast<std::uint32_t>(std::time(nullptr));
}

NetTimeSource SetNetTimeSource(NetTimeSource source) {
  return std::exchange(SourceInForce(), std::move(source));
}

std::string FormatDateText(std::uint32_t t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t when = static_cast<std::time_t>(t);
  std::tm local{};
  ::tzset();
  ::localtime_r(&when, &local);
  char text[64];
  // The day is zero-padded, unlike ctime's blank: 0 in UTC gives "Thu Jan 01 00:00:00 1970" and
  // the line end.
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %4d\n", kDays[local.tm_wday % 7],
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, local.tm_year + 1900);
  return text;
}

std::string CurrentDateText() {
  return FormatDateText(CurrentNetTime());
}

std::int64_t CoarseMonotonicMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::int64_t WallClockNs() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool TimestampsSettled(std::int64_t mtime_ns, std::int64_t ctime_ns, std::int64_t seen_ns) {
  // The later stamp decides, as setting mtime back still moves ctime: stamps of 8 s and 10 s
  // settle at 13 s, not at 12.9 s.
  constexpr std::int64_t kSettleNs = 3'000'000'000;
  // A timestamp ahead of the clock (set so, or the clock set back) never settles.
  return seen_ns - std::max(mtime_ns, ctime_ns) >= kSettleNs;
}

}  // namespace platform
