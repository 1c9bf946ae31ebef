// How typed entries are taken apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// Turns a-z into A-Z (nothing else changes); true when at least one letter changed.
bool UpperCaseEntry(std::string& entry);

// The entry's leading decimal integer as a 16-bit value: leading blanks and one sign allowed,
// 0 when there is no number. Overflow wraps as a 16-bit value does.
std::uint16_t EntryNumber(std::string_view entry);

}  // namespace ui
