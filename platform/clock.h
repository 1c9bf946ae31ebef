// The clock, in the forms the packets and messages carry.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Seconds since 1970-01-01 00:00:00 UTC, now.
std::uint32_t CurrentNetTime();

// `t` as local time in the process's time zone, formatted "Www Mmm dd hh:mm:ss yyyy\n"
// (25 characters), English day and month names.
std::string FormatDateText(std::uint32_t t);

// FormatDateText(CurrentNetTime()).
std::string CurrentDateText();

}  // namespace platform
