// The main menu as data: the bar's titles, the four pull-downs and the two second-level menus,
// with their stored item strings, colours, places and closing keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textui/menu.h"
#include "textui/menu_bar.h"

namespace ui {

// The bar's titles, and the pull-downs under the first four.
enum BarTitle { kEntireNet = 1, kGroupSpecific = 2, kMiscellaneous = 3, kSetup = 4, kQuit = 5 };

// Items, numbered as the menus number them.
namespace entire_net {
enum Item {
  kBbsListAll = 1,
  kConnectAll,
  kCompleteNet,
  kEditOptions,
  kMailAllSysops,
  kDeFile,
  kNetworkSsm,
  kSpecificBbsList,
  kSpecificConnect,
  kMoreUpdateOptions
};
}
namespace group_specific {
enum Item {
  kGroupBbsList = 1,
  kGroupConnect,
  kCompleteGroup,
  kEditOptions,
  kMailGroupSysops,
  kGroupDeFile,
  kGroupSsm
};
}
namespace miscellaneous {
enum Item {
  kSubListOptions = 1,
  kWwivNews,
  kNetworksLst,
  kFbackHdr,
  kMiscFile,
  kFileToNode,
  kEmail,
  kPost,
  kEditOptions
};
}
namespace setup {
enum Item { kChangeSetup = 1, kViewSetup, kSetupPasswords, kViewPasswords };
}
namespace update_options {
enum Item {
  kAddSystems = 1,
  kDeleteSystems,
  kEditSystems,
  kEditCallout,
  kValidateGc,
  kTransmitGc,
  kFindSystem,
  kReviewPending,
  kEditOptions
};
}
namespace options {
enum Item { kPingNet = 1, kPingNode, kSubsLst, kCategNet, kEditOptions };
}

// Where a pull-down's item opens the Edit Which menu.
struct Place {
  int column = 1, row = 1;
};
inline constexpr Place kEditWhichFromEntireNet{33, 2};
inline constexpr Place kEditWhichFromGroupSpecific{49, 2};
inline constexpr Place kEditWhichFromMiscellaneous{62, 2};
inline constexpr Place kEditWhichFromUpdateOptions{56, 2};
inline constexpr Place kEditWhichFromOptions{62, 2};
inline constexpr Place kUpdateOptionsPlace{33, 2};
inline constexpr Place kOptionsPlace{62, 2};

// The bar's colours, as read from the colour settings.
struct BarColourValues {
  unsigned key_bg = 0, key_fg = 0, text_bg = 0, text_fg = 0, down_bg = 0, down_fg = 0, line_bg = 0,
           line_fg = 0;
};

// The five titles at the columns the kit spreads them to.
textui::MenuBarDef MainBarDef(const BarColourValues& colours);

// The pull-down under a bar title (1-4).
textui::MenuDef PullDownDef(int title);

textui::MenuDef UpdateOptionsDef();
textui::MenuDef OptionsDef();

// The stored strings alone, for tests and help.
std::vector<std::string> PullDownItems(int title);

}  // namespace ui
