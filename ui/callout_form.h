// The CALLOUT.NET editor form: shown, visited and typed into, then thrown away.
#pragma once

#include "textui/form.h"
#include "textui/terminal.h"

namespace ui {

// "CALLOUT.NET Editor -- Please Input The Following", 78 x 23, shown at column 1, row 1.
textui::FormDef CalloutForm();

// Runs the form without handlers (F1, F2-F10 and the buttons beep) until Esc, PgUp, PgDn or
// Ctrl-C. Nothing is read back and no file is touched.
void EditCallout(textui::Display& display);

}  // namespace ui
