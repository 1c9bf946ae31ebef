// The Edit Which menu, opened from every Edit Options item.
#pragma once

#include "textui/menu.h"
#include "ui/screens.h"

namespace ui {

inline constexpr std::string_view kEditWhichPrompt =
    "Please Enter File(s) To Edit(Wildcards ARE allowed)\n:  ";
inline constexpr int kEditWhichEntryLength = 12;

// The menu's definition: title, items (stored strings with their hot keys), colours, closing
// keys; no help, so F1 beeps.
textui::MenuDef EditWhichMenu();

// Shows the menu with its top left corner at (column, row) and runs each chosen item, the
// menu staying open, until a closing key; then puts the screen back. Returns at once when
// the menu does not fit there.
void RunEditWhich(Screens& screens, int column, int row);

}  // namespace ui
