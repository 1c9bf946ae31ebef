// A screen for one test: a fresh BBS tree (the current directory), settings, a headless
// terminal and the program's Screens on them.
#pragma once

#include <string>
#include <vector>

#include "settings/records.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/screens.h"
#include "textui/screen.h"
#include "textui/terminal.h"
#include "ui/screens.h"

namespace ui_test {

// Distinct colours for every key, so a misplaced colour shows.
inline const char* kRigColours =
    "FILLCHARFG=1\r\nFILLCHARBG=2\r\nPLINEFG=14\r\nPLINEBG=4\r\n"
    "STITLEFG=15\r\nSTITLEBG=5\r\nSWINFG=11\r\nSWINBG=9\r\nSBORDERFG=12\r\nSBORDERBG=3\r\n"
    "ITITLEFG=10\r\nITITLEBG=6\r\nIWINFG=0\r\nIWINBG=7\r\nIBORDERFG=13\r\nIBORDERBG=2\r\n"
    "PDOWNFG=3\r\nPDOWNBG=7\r\nPDOWNTEXTFG=15\r\nPDOWNTEXTBG=1\r\nPDOWNKEYFG=4\r\n"
    "PDOWNKEYBG=6\r\n";

struct ScreenRig {
  explicit ScreenRig(bool with_colours = true) {
    if (with_colours) tree.WriteFile("KORVEX.INI", kRigColours);
    net.network_dir = "NET\\";
    tree.MakeDir("NET");
  }
  fixtures::BbsTree tree;
  settings::NetSettings net;
  textui::Screen screen;
  textui::HeadlessTerminal terminal;
  ui::Screens screens{screen, terminal, net};
};

// The text of a window's writing area, one string a line, blanks at the end cut off.
inline std::vector<std::string> WindowLines(const textui::Screen& screen, const textui::Window& w) {
  std::vector<std::string> lines;
  for (int r = 1; r <= w.text_height(); ++r) {
    std::string row =
        screen.RowText(w.row() + r)
            .substr(static_cast<std::size_t>(w.column()), static_cast<std::size_t>(w.text_width()));
    row.erase(row.find_last_not_of(' ') + 1);
    lines.push_back(row);
  }
  return lines;
}

using fixtures::SameScreen;

}  // namespace ui_test
