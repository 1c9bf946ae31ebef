// The main menu: the bar, its four pull-downs, the Update Options and Options menus, and what
// each item asks, checks and runs.
#pragma once

#include <string>

#include "settings/records.h"
#include "ui/screens.h"
#include "ui/setup_dialogs.h"

namespace ui {

// Runs the menu on the program's screen until the coordinator quits: the group coordinators'
// updates are checked first, the pending updates offered at the end. A setup dialog started
// from the Setup pull-down may end the program; the menu then stops at once and hands the end
// up (nothing after the dialog runs).
SetupEnd RunMainMenu(Screens& screens, settings::SettingsInForce& s);

// The texts the items show, for tests.
namespace menu_text {
inline constexpr const char* kAborted = "  Aborted!\n";
inline constexpr const char* kAbortedLine = "\r\n  Aborted!";
inline constexpr const char* kInvalidGroupShort = "  Invalid Group!\n";
inline constexpr const char* kInvalidGroupLong = "\r\nInvalid Group!!!\r\n";
inline constexpr const char* kInvalidFile = "\r\n  Invalid File, Aborted!";
inline constexpr const char* kInvalidGroupNumbered = "\r\n  Invalid Group %d!!!";
// Groups above 5 (and group 0) have no mail password slot.
inline constexpr const char* kNoGroupMailMethod =
    "\r\n  Group %d has no mail password (groups 1-5 only), No Mail Sent!\r\n";
inline constexpr const char* kNoGcUpdates = "\r\n  No GC Updates Pending\r\n";
inline constexpr const char* kGcLabel = "GC Update Waiting";
inline constexpr const char* kSubListModule = "KORVEXSC.EXE";
inline constexpr const char* kLoadingSubList = "  Loading KorvexSC...";
inline constexpr const char* kSubListGone =
    "\nERROR:  KORVEXSC.EXE not found!  Put it in your main WWIV directory!\n";
// The module could not be started (the shell's own message went with the screen it had).
inline constexpr const char* kSubListNotRun =
    "\nERROR:  KORVEXSC.EXE could not be run (shell status %d)!\n";
inline constexpr const char* kDone = "Done!\n";
}  // namespace menu_text

}  // namespace ui
