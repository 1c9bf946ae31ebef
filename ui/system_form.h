// Adding and editing a system through the system form, and the form itself as data.
//
// The commands draw on the kit through `display` (the form, the field help box) and ask their
// Y/N questions through `ports.user`, whose boxes the menu draws on the same screen; the three
// questions of row 18 come while the form is still up, every message and other question after
// it is hidden.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/context.h"
#include "textui/form.h"
#include "textui/terminal.h"

namespace ui {

// The handler codes with which the form ends.
inline constexpr int kFormSaved = 1;
inline constexpr int kFormQuit = 2;

// "Add/Edit A System -- Please Input The Following", 58 x 19, shown at column 12, row 4.
textui::FormDef SystemForm();
inline constexpr int kSystemFormColumn = 12;
inline constexpr int kSystemFormRow = 4;

// F2 saves; F3-F10 beep and the form goes on.
textui::FormAction SystemFormFunctionKey(textui::Display& display, int n);
// The Save button saves, the Quit button quits.
textui::FormAction SystemFormButton(const std::string& field_name);
// The lines of the field help box of a field, the network name put in, ending with the blank
// line and the line that says how to go on (only those two for the buttons).
std::vector<std::string> SystemFormHelpLines(std::string_view field_name,
                                             const std::string& network_name);
// The "Add System Help" box for the field, until Enter or Esc.
void SystemFormHelp(textui::Display& display, const std::string& network_name,
                    const std::string& field_name);
// Installs the three handlers above on a loaded form.
void InstallSystemFormHandlers(textui::Form& form, textui::Display& display,
                               const std::string& network_name);

// F2, the Save button and PgUp save; every other ending aborts.
bool EndedAsSaved(const textui::FormResult& result);

// A node number the line may carry: digits only, 1-65535, no leading zero.
bool IsValidNodeText(std::string_view node_text);

// An empty form; appends the new system's line to its group's pending update. Besides the node
// directory, the duplicate check looks in the pending updates (the typed group's first): "@1234
// is already in the pending update for group 3, add it anyway (Y/N)?". True when the caller
// may offer another system (a line was written, or the node number was refused). A node
// directory that is there but cannot be read is said, and nothing is written.
bool AddSystem(textui::Display& display, const commands::Context& ports);

// The form filled from the node's record and node-list line, or from the newest line of the
// node in its group's pending update (so a system added or changed and not sent yet shows as
// it will be); appends the changed line. `group` picks the group to look in (a match of Find a
// System); -1 takes the record's group, or for a node the directory does not have yet, the
// first group whose pending update has it. Values the form cannot hold (a speed not in its
// list, a registration longer than six digits or not digits, ...) are said on the status
// window before the form opens, with what the form shows instead. A node directory that is
// there but cannot be read is said, and the form is not shown. 1 after a line was written or
// the node number was refused, 0 otherwise.
int EditSystem(textui::Display& display, const commands::Context& ports, std::uint16_t node,
               int group = -1);

}  // namespace ui
