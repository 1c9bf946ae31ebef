/*
 * Passes the menu's commands on to the free functions in commands and nodelist, adding the bound
 * status port and settings, and the user port where a command needs it. The file sends and
 * AddSystem hand the callee's bool back unchanged. The object holds only references, so the
 * screens, user port and settings must outlive it, and a setting changed between two commands is
 * seen by the second.
 */
#include "ui/main_menu_commands.h"

#include "commands/file_sends.h"
#include "commands/mail.h"
#include "commands/pings_ssm.h"
#include "nodelist/callout_form.h"
#include "nodelist/system_form.h"

namespace ui {

MenuCommands::MenuCommands(Screens& screens, commands::UserPort& user, settings::SettingsInForce& s)
    : screens_(screens), user_(user), s_(s) {}

bool MenuCommands::SendFileToNet(const std::string& name) {
  return commands::SendFileToNet(screens_.status(), s_, name);
}

bool MenuCommands::SendFileToGroup(const std::string& name, std::uint16_t group) {
  return commands::SendFileToGroup(screens_.status(), s_, name, group);
}

// Group and node are both 16-bit numbers, so mixing this up with SendFileToGroup compiles without
// complaint.
bool MenuCommands::SendFileToNode(const std::string& name, std::uint16_t node) {
  return commands::SendFileToNode(screens_.status(), s_, name, node);
}

void MenuCommands::SendBbsListToNet(std::uint16_t group) {
  commands::SendBbsListToNet(screens_.status(), s_, group);
}

void MenuCommands::SendConnectToNet(std::uint16_t group) {
  commands::SendConnectToNet(screens_.status(), s_, group);
}

void MenuCommands::SendGroupBbsList(std::uint16_t group) {
  commands::SendGroupBbsList(screens_.status(), s_, group);
}

void MenuCommands::SendGroupConnect(std::uint16_t group) {
  commands::SendGroupConnect(screens_.status(), s_, group);
}

void MenuCommands::PingEntireNet() {
  commands::PingEntireNet(screens_.status(), s_);
}

void MenuCommands::PingNode(std::uint16_t node) {
  commands::PingNode(screens_.status(), s_, node);
}

// The sender's number is read from the settings at the time of the call, not when the object was
// built.
void MenuCommands::SendSsm(const std::string& text, std::uint16_t group) {
  commands::SendSsm(screens_.status(), s_, text, group, s_.net.node_number);
}

void MenuCommands::MailAllSysops(std::uint16_t group) {
  commands::MailAllSysops(screens_.status(), user_, s_, group);
}

void MenuCommands::PostMessage(const std::string& title, const std::string& sub_type,
                               bool by_name) {
  commands::PostMessage(screens_.status(), user_, s_, title, sub_type, by_name);
}

// Ports() builds a fresh bundle for this call from the bound references; the form itself gets the
// display.
bool MenuCommands::AddSystem() {
  return nodelist::AddSystem(screens_.display(), Ports());
}

void MenuCommands::EditSystem(std::uint16_t node) {
  nodelist::EditSystem(screens_.display(), Ports(), node);
}

// The menu shows the item disabled, so this is never reached from it.
void MenuCommands::EditCallout() {
  nodelist::EditCallout(screens_.display());
}

}  // namespace ui
