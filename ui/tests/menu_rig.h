// The main menu's rig: a fresh network of four nodes in groups 1, 2, 1 and 3, BBSLIST.0 listing
// groups 1, 2, 3 and 6, the method-10 and group passwords set, and the program's Screens on a
// headless terminal. The editor the menu starts saves kEditorBody as MAIL2.TMP.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/records.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/fixed_clock.h"
#include "tests/fixtures/spool_packets.h"
#include "textui/screen.h"
#include "ui/screens.h"

namespace ui_test {

inline constexpr const char* kFilePassword = "FilePass";
inline const std::vector<std::uint16_t> kAllNodes = {1, 7, 12, 20};
inline constexpr const char* kAreaList =
    "Area list\r\n:A\r\n1 First\r\n2 Second\r\n3 Third\r\n6 Sixth\r\n";
inline constexpr const char* kEditorBody = "Body text\r\n";

// A system message from the rig's own node 1: to `to`, or to the one node `to_system`.
inline fixtures::Packet Ssm(std::vector<std::uint16_t> to, std::uint16_t minor,
                            const std::string& text, std::uint16_t to_system = 0) {
  return fixtures::MakePacket(to_system, 1, 1, 15, minor, 0, std::move(to),
                              fixtures::BytesOf(text));
}

// `Terminal` is the test's headless terminal, which keeps what it needs of the screens shown.
template <class Terminal>
struct MenuRig {
  MenuRig() {
    fixtures::NetworkSpec spec;
    spec.nodes = fixtures::Nodes({{1, 1}, {7, 2}, {12, 1}, {20, 3}});
    spec.passwords = fixtures::Passwords({{10, kFilePassword},
                                          {257, "Group1"},
                                          {258, "Group2"},
                                          {259, "Group3"},
                                          {260, "Group4"},
                                          {261, "Group5"},
                                          {511, "Everyone"}});
    s = fixtures::MakeNetwork(tree, spec);
    tree.WriteFile("KORVEX.INI", "SWINFG=15\nSWINBG=1\nIWINFG=14\nIWINBG=1\n");
    tree.WriteFile("NET\\BBSLIST.0", kAreaList);
    screens = std::make_unique<ui::Screens>(screen, terminal, s.net);
    screens->set_command_runner([this](const std::string& line) {
      programs.push_back(line);
      tree.WriteFile("NET\\MAIL2.TMP", kEditorBody);
      return 0;
    });
  }
  MenuRig(const MenuRig&) = delete;
  MenuRig& operator=(const MenuRig&) = delete;

  fixtures::FixedClock clock;
  fixtures::BbsTree tree;
  settings::SettingsInForce s;
  textui::Screen screen;
  Terminal terminal;
  std::unique_ptr<ui::Screens> screens;
  std::vector<std::string> programs;  // the command lines the menu started
};

}  // namespace ui_test
