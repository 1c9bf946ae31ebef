/*
 * Offers a fixed list of network files and passes the chosen one to EditFile, over and over until
 * a closing key is pressed. The items built in EditWhichMenu and the case numbers in RunEditWhich
 * are matched by position alone, so both must change together.
 */
#include "ui/edit_which.h"

#include "ui/editor.h"
#include "ui/fixed_colours.h"

namespace ui {

textui::MenuDef EditWhichMenu() {
  namespace key = textui::key;
  textui::MenuDef def;
  def.title = "Edit Which";
  // The first character of each item is its hot key and the rest is the label, hence the doubled
  // letters: "BBBSLIST.*" stands for B and "BBSLIST.*".
  def.items = {"BBBSLIST.*",    "CCONNECT.*",     "FFBACKHDR.NET", "WWWIVNEWS.NET",
               "NNETWORKS.LST", "SSpecific file", "**.*"};
  def.hot_keys = true;
  def.frame = textui::FrameStyle::double_line;
  def.colours = fixed::kEditWhichMenu;
  def.closing_keys = {key::kEscape, key::kPgUp, key::kCtrlC};
  for (int f = 2; f <= 10; ++f) def.closing_keys.push_back(key::F(f));
  return def;
}

void RunEditWhich(Screens& screens, int column, int row) {
  textui::Menu menu;
  if (!menu.Define(EditWhichMenu(), column, row)) return;
  menu.Show(screens.screen());
  for (;;) {
    const int choice = menu.Run(screens.display());
    if (!textui::MenuChose(choice)) break;
    switch (choice) {
      case 1:
        EditFile(screens, "BBSLIST.*", column, row);
        break;
      case 2:
        EditFile(screens, "CONNECT.*", column, row);
        break;
      case 3:
        // Zero for column and row makes EditFile take the name as it stands, with no pattern
        // search or chooser.
        EditFile(screens, "FBACKHDR.NET", 0, 0);
        break;
      case 4:
        EditFile(screens, "WWIVNEWS.NET", 0, 0);
        break;
      case 5:
        EditFile(screens, "NETWORKS.LST", 0, 0);
        break;
      case 6: {
        const std::string entry =
            screens.Ask(kEditWhichPrompt, kEditWhichEntryLength, EntryCase::upper);
        if (entry.empty()) {
          screens.status().Write("  \r\nFile Edit Aborted!\n");
        } else {
          EditFile(screens, entry, column, row);
        }
        // Reached after an aborted entry as well as after an edit.
        screens.EndEntry();
        break;
      }
      case 7:
        EditFile(screens, "*.*", column, row);
        break;
      default:
        break;
    }
  }
  menu.Hide();
}

}  // namespace ui
