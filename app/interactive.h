// The interactive screens start-up hands over to: the setup dialogs, the main menu and the
// whole-screen save. This header is the whole seam between start-up and the screens, and
// interactive.cpp implements it. A dialog that ends the program gives the terminal back, writes
// its message on the console and exits from inside the seam, so start-up never sees it return.
#pragma once

#include <string>

#include "platform/output_port.h"
#include "settings/records.h"

namespace app {

// What the missing terminal is said as, when a screen is needed and none can be had: `text`
// and the reason, or (empty) that Korvex needs a terminal of at least 80x25. The run then ends
// with exit status 2.
void SetTerminalNeed(std::string text);

// The setup dialogs run by a batch switch are given its `console`: a terminal that cannot be
// had is said there and counted, and the run goes on. Without one (the first start) it ends
// the run.

// The network setup dialog: stores a new KORVEX.DAT and updates `s`, or ends the program
// itself (with its own message and exit status).
void RunNetworkSetup(settings::SettingsInForce& s, platform::OutputPort* console = nullptr);

// The password setup dialog: stores a new KORVEX.CFG and updates `s`. When the file cannot be
// written and a `console` is given, the failure is said there once the terminal is back, and
// counted on it.
void RunPasswordSetup(settings::SettingsInForce& s, platform::OutputPort* console = nullptr);

// The pull-down menu, until the user leaves it.
void RunMainMenu(settings::SettingsInForce& s);

// Closes the whole-screen save and puts back what was there before the backdrop was drawn:
// 0 when it was open, 1 when nothing was ever drawn. Start-up ends with this as exit status.
int RestoreWholeScreen();

}  // namespace app
