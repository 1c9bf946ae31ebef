#include "textui/menu.h"

namespace textui {

bool Menu::Define(MenuDef def, int column, int row) {
  (void)def;
  (void)column;
  (void)row;
  return false;
}
bool Menu::Place(int, int) {
  return false;
}
bool Menu::Show(Screen& screen) {
  screen_ = &screen;
  return false;
}
int Menu::Run(Display&) {
  return MenuClosedBy(key::kEscape);
}
void Menu::Hide() {}
void Menu::SetEnabled(int, bool) {}
bool Menu::is_enabled(int) const {
  return false;
}
bool Menu::SetHighlighted(int) {
  return false;
}
std::string Menu::ShownText(int) const {
  return {};
}

}  // namespace textui
