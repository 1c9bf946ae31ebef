// The commands the menu items run, each with the ports of the screen and the settings in force
// bound, so the dispatch reads as the items do.
#pragma once

#include <cstdint>
#include <string>

#include "nodelist/node_list_ports.h"
#include "settings/records.h"
#include "ui/screens.h"

namespace ui {

class MenuCommands {
 public:
  MenuCommands(Screens& screens, commands::UserPort& user, settings::SettingsInForce& s);

  // True when the packet was appended.
  bool SendFileToNet(const std::string& name);
  bool SendFileToGroup(const std::string& name, std::uint16_t group);
  bool SendFileToNode(const std::string& name, std::uint16_t node);
  void SendBbsListToNet(std::uint16_t group);
  void SendConnectToNet(std::uint16_t group);
  void SendGroupBbsList(std::uint16_t group);
  void SendGroupConnect(std::uint16_t group);

  // PingNet, then SUBS.INF holding one empty line.
  void PingEntireNet();
  void PingNode(std::uint16_t node);
  // Group 0 is every node; the sender is our own node.
  void SendSsm(const std::string& text, std::uint16_t group);

  void MailAllSysops(std::uint16_t group);
  void PostMessage(const std::string& title, const std::string& sub_type, bool by_name);

  // Whether to offer another system.
  bool AddSystem();
  void EditSystem(std::uint16_t node);
  void EditCallout();

 private:
  nodelist::NodeListPorts Ports() { return {screens_.status(), user_, s_}; }

  Screens& screens_;
  commands::UserPort& user_;
  settings::SettingsInForce& s_;
};

}  // namespace ui
