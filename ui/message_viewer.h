// The message viewer: F3 on the menu bar shows every line the status window took this run.
#pragma once

#include "ui/screens.h"

namespace ui {

inline constexpr std::string_view kMessagesTitle = "Messages";

// A whole-screen window in the status window's frame and colours, titled "Messages", opened
// at the last line. Up/Down, PgUp/PgDn and Home/End scroll; Escape (a right click, the end of
// input) closes it and the screen is as it was, cell for cell, cursor included.
void ShowMessageHistory(Screens& screens);

}  // namespace ui
