// The clock, in the forms the packets and messages carry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Seconds since 1970-01-01 00:00:00 UTC, now: from the time source in force.
std::uint32_t CurrentNetTime();

// Where CurrentNetTime reads the time. Empty means the system's real clock, the default.
using NetTimeSource = std::function<std::uint32_t()>;

// Puts `source` in force (empty: the real clock again) and returns the one it replaces, so a
// caller can put that back. Tests set a fixed time to compare stamps and packets exactly.
NetTimeSource SetNetTimeSource(NetTimeSource source);

// `t` as local time in the process's time zone, formatted "Www Mmm dd hh:mm:ss yyyy\n"
// (25 characters), English day and month names.
std::string FormatDateText(std::uint32_t t);

// FormatDateText(CurrentNetTime()).
std::string CurrentDateText();

// Milliseconds of a coarse monotonic clock (a few milliseconds' resolution, no system call):
// for how long a thing looked at stays trusted.
std::int64_t CoarseMonotonicMs();

// Nanoseconds since 1970 by the real clock, as file timestamps count.
std::int64_t WallClockNs();

// Whether a file's timestamps, as read at `seen_ns` (WallClockNs), must differ after any later
// change: they lie further back than the coarsest tick a file system keeps (FAT's two seconds)
// and the lag of the clock that stamps files. Until then a change may leave them as they were.
bool TimestampsSettled(std::int64_t mtime_ns, std::int64_t ctime_ns, std::int64_t seen_ns);

}  // namespace platform
