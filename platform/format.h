// printf-style formatting into a string of whatever length the result needs.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// "!! ERROR:  <what> !!", the one shape of an error line; each caller adds its line ends.
std::string ErrorLine(std::string_view what);

// `text` after what `messages` holds already, "; " between them.
void AddMessage(std::string& messages, std::string_view text);

// A count with its digits in groups of three, a space between groups: "1 234 567".
std::string Thousands(std::uint64_t n);

}  // namespace platform
