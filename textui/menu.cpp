/*
 * Runs a pop-up menu over a rectangle of the screen that is saved on showing and put back on
 * hiding. Define fixes text, size and enabled items, Show saves and draws, and RunWith repeats
 * redraw, wait and dispatch until an item is chosen or something closes the menu. The highlight is
 * an enabled item's number, or 0 when there is none. The menu keeps a plain pointer to its Screen,
 * which must stay alive while the menu is shown.
 */
#include "textui/menu.h"

#include <algorithm>

#include "platform/ascii.h"

namespace textui {
namespace {
using platform::AsciiLower;
bool Contains(const std::vector<int>& keys, int code) {
  return std::find(keys.begin(), keys.end(), code) != keys.end();
}
std::string Shown(const MenuDef& def, const std::string& stored) {
  if (!def.hot_keys) return stored;
  // An empty string is tested first because substr(1) on it would throw.
  return stored.empty() ? std::string() : stored.substr(1);
}
}  // namespace

int Menu::Geometry(const MenuDef& def, int* width) const {
  std::size_t longest = 0;
  for (const std::string& item : def.items) longest = std::max(longest, Shown(def, item).size());
  *width = static_cast<int>(std::max(longest, def.title.size())) + 4;
  return static_cast<int>(def.items.size()) + 2;
}

bool Menu::Define(MenuDef def, int column, int row) {
  if (def.items.empty()) return false;
  int width = 0;
  const int height = Geometry(def, &width);
  if (!FitsScreen(column, row, width, height)) return false;
  // Refusals all come earlier, so a failed Define leaves the old menu as it was. Without hiding
  // here, Show would take the new rectangle as already saved and draw over cells nobody kept.
  Hide();
  def_ = std::move(def);
  column_ = column;
  row_ = row;
  width_ = width;
  height_ = height;
  enabled_.assign(def_.items.size(), true);
  for (int item : def_.disabled) {
    if (item >= 1 && item <= item_count()) enabled_[static_cast<std::size_t>(item - 1)] = false;
  }
  highlighted_ = NextEnabled(0, 1);
  return true;
}

bool Menu::Place(int column, int row) {
  if (!is_defined() || !FitsScreen(column, row, width_, height_)) return false;
  Hide();
  column_ = column;
  row_ = row;
  return true;
}

bool Menu::Show(Screen& screen) {
  if (!is_defined()) return false;
  if (shown_ && screen_ != &screen) Hide();
  screen_ = &screen;
  // Saving again while shown would capture the menu's own cells, and Hide would then put the menu
  // back.
  if (!shown_) {
    beneath_ = screen.Save(column_, row_, width_, height_);
    shown_ = true;
  }
  Draw();
  return true;
}

void Menu::Hide() {
  if (!shown_) return;
  screen_->Restore(beneath_);
  shown_ = false;
}

void Menu::Draw() {
  DrawBox(*screen_, column_, row_, width_, height_, def_.frame, def_.colours.frame,
          def_.colours.item, def_.title, def_.colours.title);
  for (int item = 1; item <= item_count(); ++item) DrawItem(item);
}

void Menu::DrawItem(int item) {
  const MenuColours& c = def_.colours;
  const bool enabled = is_enabled(item);
  const bool lit = enabled && item == highlighted_;
  const std::uint8_t attr = !enabled ? c.disabled : lit ? c.highlight : c.item;
  const Emphasis role = !enabled ? Emphasis::disabled : lit ? Emphasis::highlight : Emphasis::item;
  const int r = ItemRow(item);
  screen_->Fill(column_ + 1, r, width_ - 2, 1, ' ', attr, role);
  const std::string shown = ShownText(item);
  screen_->PutText(column_ + 2, r, shown, attr, role);
  if (!def_.hot_keys || !enabled || lit) return;
  const std::string& stored = def_.items[static_cast<std::size_t>(item - 1)];
  if (stored.empty()) return;
  // The match is exact: "xExit" colours the x at column_ + 3, while "XExit" colours nothing,
  // though HotKeyItem still takes either case.
  const std::size_t at = shown.find(stored[0]);
  if (at != std::string::npos)
    screen_->Put(column_ + 2 + static_cast<int>(at), r, static_cast<std::uint8_t>(shown[at]),
                 c.hot_key, Emphasis::hot_key);
}

std::string Menu::ShownText(int item) const {
  if (item < 1 || item > item_count()) return {};
  return Shown(def_, def_.items[static_cast<std::size_t>(item - 1)]);
}

bool Menu::is_enabled(int item) const {
  return item >= 1 && item <= item_count() && enabled_[static_cast<std::size_t>(item - 1)];
}

void Menu::SetEnabled(int item, bool enabled) {
  if (item < 1 || item > item_count()) return;
  enabled_[static_cast<std::size_t>(item - 1)] = enabled;
  // enabled_ is already updated, so the search passes this item over and gives 0 if no other is
  // enabled.
  if (!enabled && highlighted_ == item) highlighted_ = NextEnabled(item, 1);
  if (enabled && highlighted_ == 0) highlighted_ = item;
  if (!is_enabled(highlighted_)) highlighted_ = 0;
  if (shown_) Draw();
}

bool Menu::SetHighlighted(int item) {
  if (!is_enabled(item)) return false;
  highlighted_ = item;
  if (shown_) Draw();
  return true;
}

// Takes up to n steps, wrapping at both ends, so a search from an item tests that item last. With
// 4 items and 3 disabled, going down from 2 gives 4, then 1. Starting from 0 or n + 1 tests the
// first or last item first.
int Menu::NextEnabled(int from, int step) const {
  const int n = item_count();
  int item = from;
  for (int i = 0; i < n; ++i) {
    item += step;
    if (item > n) item = 1;
    if (item < 1) item = n;
    if (is_enabled(item)) return item;
  }
  return is_enabled(from) ? from : 0;
}

int Menu::HotKeyItem(int code) const {
  if (!def_.hot_keys || !key::IsChar(code)) return 0;
  for (int item = 1; item <= item_count(); ++item) {
    const std::string& stored = def_.items[static_cast<std::size_t>(item - 1)];
    if (stored.empty() || !is_enabled(item)) continue;
    if (AsciiLower(static_cast<unsigned char>(stored[0])) == AsciiLower(code)) return item;
  }
  return 0;
}

int Menu::Run(Display& display) {
  return RunWith(display, {}, nullptr);
}

int Menu::RunWith(Display& display, const std::vector<int>& extra_keys, Event* outside) {
  input_ended_ = false;
  // A shown menu stays on its own screen, a hidden one goes to the display's. An undefined menu
  // reports Escape at once.
  if (!Show(screen_ != nullptr && shown_ ? *screen_ : display.screen))
    return MenuClosedBy(key::kEscape);
  for (;;) {
    Draw();
    screen_->SetCursor(column_ + 1, ItemRow(std::max(highlighted_, 1)), false);
    const Event e = display.Wait();
    if (e.kind == Event::Kind::end_of_input) {
      input_ended_ = true;
      return MenuClosedBy(key::kEscape);
    }
    if (e.kind == Event::Kind::mouse) {
      if (e.button == MouseButton::right) return MenuClosedBy(key::kEscape);
      const bool inside = e.column >= column_ && e.column < column_ + width_ && e.row >= row_ &&
                          e.row < row_ + height_;
      if (!inside) {
        if (outside != nullptr) {
          *outside = e;
          return kClickedOutside;
        }
        continue;
      }
      // The row offset is the item number: with row_ 2, a click in row 4 is item 2. The borders
      // give 0 and n + 1, which is_enabled rejects.
      const int item = e.row - row_;
      if (e.column > column_ && e.column < column_ + width_ - 1 && is_enabled(item)) {
        highlighted_ = item;
        return item;
      }
      continue;
    }
    const int code = e.code;
    if (code == key::kEscape) return MenuClosedBy(key::kEscape);
    // Tested before movement, help and hot keys, so a listed arrow, F1 or letter ends the run
    // instead of doing its usual work.
    if (Contains(extra_keys, code) || Contains(def_.closing_keys, code)) return MenuClosedBy(code);
    switch (code) {
      case key::kUp:
        highlighted_ = NextEnabled(highlighted_, -1);
        continue;
      case key::kDown:
        highlighted_ = NextEnabled(highlighted_, 1);
        continue;
      case key::kHome:
        highlighted_ = NextEnabled(0, 1);
        continue;
      case key::kEnd:
        highlighted_ = NextEnabled(item_count() + 1, -1);
        continue;
      case key::kEnter:
        if (is_enabled(highlighted_)) return highlighted_;
        continue;
      case key::kF1:
        if (def_.help && highlighted_ > 0) {
          def_.help(highlighted_);
        } else {
          display.Beep();
        }
        continue;
      default:
        break;
    }
    if (const int item = HotKeyItem(code); item > 0) {
      highlighted_ = item;
      // Returning skips the redraw at the top of the loop, so the new highlight is drawn here.
      Draw();
      return item;
    }
  }
}

}  // namespace textui
