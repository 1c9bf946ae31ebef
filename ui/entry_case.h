// The letter case of typed entries, as the screens take them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// Turns a-z into A-Z (nothing else changes); true when at least one letter changed.
bool UpperCaseEntry(std::string& entry);

}  // namespace ui
