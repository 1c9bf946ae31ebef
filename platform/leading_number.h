// The leading decimal number of a text, as the DOS runtime's atoi reads it: white space, an
// optional sign, then digits up to the first non-digit; 0 when there are none. Group lines,
// typed entries and switch parameters are all read this way.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// As an int, held at the int limits when the digits run past them.
int LeadingInteger(std::string_view text);

// As a 16-bit value: the arithmetic wraps, so "65537" is 1 and "-1" is 65535.
std::uint16_t LeadingInteger16(std::string_view text);

// The same number into `value` when it lies in 0 to 65535. False, `value` untouched, when it is
// negative or larger: where the text also names a file, a wrapped value would name another.
bool LeadingUnsigned16(std::string_view text, std::uint16_t& value);

}  // namespace platform
