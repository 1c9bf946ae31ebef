#include "textui/menu_bar.h"

namespace textui {

bool MenuBar::Define(MenuBarDef def) {
  def_ = std::move(def);
  return false;
}
bool MenuBar::SetPullDown(int, MenuDef) {
  return false;
}
Menu* MenuBar::pull_down(int) {
  return nullptr;
}
void MenuBar::Show(Screen& screen) {
  screen_ = &screen;
}
MenuBarChoice MenuBar::Run(Display&) {
  return {};
}
void MenuBar::Close() {}
void MenuBar::ClosePullDown() {}

}  // namespace textui
