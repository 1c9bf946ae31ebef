/*
 * Runs a one-row menu bar whose titles open a Menu or, where a title has none, are themselves the
 * choice. Run loops in two modes told apart by open_: with a pull-down open it hands input to
 * Menu::RunWith and interprets the result, otherwise it waits for events itself. dropped_
 * remembers that Left and Right should open pull-downs, even while passing a title without one.
 * Define has to come before SetPullDown, since it discards the pull-downs.
 */
#include "textui/menu_bar.h"

#include <algorithm>

#include "platform/ascii.h"

namespace textui {
namespace {
using platform::AsciiLower;
std::string ShownTitle(const MenuBarTitle& t) {
  return t.text.empty() ? "" : t.text.substr(1);
}
// The title's cells, a blank either side of its shown text.
int TitleLeft(const MenuBarTitle& t) {
  return t.column - 1;
}
// With "fFile" at column 3 the text takes columns 3 to 6 and the title's cells are 2 to 7.
int TitleRight(const MenuBarTitle& t) {
  return t.column + static_cast<int>(ShownTitle(t).size());
}
}  // namespace

bool MenuBar::Define(MenuBarDef def) {
  if (def.titles.empty()) return false;
  for (std::size_t i = 0; i < def.titles.size(); ++i) {
    const MenuBarTitle& t = def.titles[i];
    if (t.text.size() < 2 || TitleLeft(t) < 1 || TitleRight(t) > kColumns) return false;
    for (std::size_t j = 0; j < i; ++j) {
      const MenuBarTitle& u = def.titles[j];
      // Inclusive ranges overlap when each starts no later than the other ends: after cells 2 to 7
      // a neighbour may start at 8 but not at 7.
      if (TitleLeft(t) <= TitleRight(u) && TitleLeft(u) <= TitleRight(t)) return false;
    }
  }
  // open_ refers to the old list, and destroying a Menu does not restore the screen, so the
  // pull-down is hidden before both are replaced.
  ClosePullDown();
  def_ = std::move(def);
  pull_downs_.clear();
  pull_downs_.resize(def_.titles.size());
  highlighted_ = 1;
  if (shown_) Draw();
  return true;
}

bool MenuBar::SetPullDown(int title, MenuDef def) {
  if (title < 1 || title > title_count()) return false;
  auto menu = std::make_unique<Menu>();
  if (!menu->Define(std::move(def), def_.titles[static_cast<std::size_t>(title - 1)].column, 2))
    return false;
  if (open_ == title) ClosePullDown();
  pull_downs_[static_cast<std::size_t>(title - 1)] = std::move(menu);
  return true;
}

Menu* MenuBar::pull_down(int title) {
  if (title < 1 || title > title_count()) return nullptr;
  return pull_downs_[static_cast<std::size_t>(title - 1)].get();
}

void MenuBar::Show(Screen& screen) {
  if (shown_ && screen_ != &screen) Close();
  screen_ = &screen;
  if (!shown_) {
    row1_ = screen.Save(1, 1, kColumns, 1);
    shown_ = true;
  }
  Draw();
}

void MenuBar::Draw() {
  const MenuBarColours& c = def_.colours;
  screen_->Fill(1, 1, kColumns, 1, ' ', c.empty);
  for (int i = 1; i <= title_count(); ++i) {
    const MenuBarTitle& t = def_.titles[static_cast<std::size_t>(i - 1)];
    const bool lit = i == highlighted_;
    const std::uint8_t attr = lit ? c.highlight : c.title;
    const Emphasis role = lit ? Emphasis::highlight : Emphasis::item;
    const std::string shown = ShownTitle(t);
    screen_->Fill(TitleLeft(t), 1, TitleRight(t) - TitleLeft(t) + 1, 1, ' ', attr, role);
    screen_->PutText(t.column, 1, shown, attr, role);
    if (lit) continue;
    const std::size_t at = shown.find(t.text[0]);
    if (at != std::string::npos)
      screen_->Put(t.column + static_cast<int>(at), 1, static_cast<std::uint8_t>(shown[at]),
                   c.hot_key, Emphasis::hot_key);
  }
}

int MenuBar::TitleAt(int column, int row) const {
  if (row != 1) return 0;
  for (int i = 1; i <= title_count(); ++i) {
    const MenuBarTitle& t = def_.titles[static_cast<std::size_t>(i - 1)];
    if (column >= TitleLeft(t) && column <= TitleRight(t)) return i;
  }
  return 0;
}

int MenuBar::HotKeyTitle(int code) const {
  // Alt+F, 0x1E6, becomes 'f', 0x66, so a title answers to its letter with or without Alt.
  if (key::IsAlt(code)) code = key::AltChar(code);
  if (!key::IsChar(code)) return 0;
  for (int i = 1; i <= title_count(); ++i) {
    const std::string& text = def_.titles[static_cast<std::size_t>(i - 1)].text;
    if (AsciiLower(static_cast<unsigned char>(text[0])) == AsciiLower(code)) return i;
  }
  return 0;
}

int MenuBar::Neighbour(int title, int step) const {
  const int n = title_count();
  // The + n is needed because % keeps the sign of a negative left side: with 5 titles, one step
  // left from 1 gives -1, then 4, then title 5.
  return ((title - 1 + step) % n + n) % n + 1;
}

// The title must have a pull-down, which the callers check. dropped_ is set after ClosePullDown
// because that clears it.
void MenuBar::OpenPullDown(int title) {
  ClosePullDown();
  open_ = title;
  dropped_ = true;
  pull_down(title)->Show(*screen_);
}

void MenuBar::ClosePullDown() {
  if (open_ != 0) {
    if (Menu* m = pull_down(open_)) m->Hide();
    open_ = 0;
  }
  dropped_ = false;
}

void MenuBar::Close() {
  ClosePullDown();
  if (!shown_) return;
  screen_->Restore(row1_);
  shown_ = false;
}

int MenuBar::HookedKey(int code_or_result, bool closed_menu) const {
  if (!def_.key_hook) return 0;
  for (const int k : def_.hooked_keys) {
    // A key that ended a pull-down arrives negated, one read on the bar arrives as it is: F2 is
    // -0x112 or 0x112, and both return 0x112.
    if (code_or_result == (closed_menu ? MenuClosedBy(k) : k)) return k;
  }
  return 0;
}

MenuBarChoice MenuBar::Run(Display& display) {
  input_ended_ = false;
  if (def_.titles.empty()) return {};
  if (!shown_) Show(display.screen);
  Draw();
  // Opens a title, or chooses it at once when it has no pull-down.
  const auto take = [&](int title, MenuBarChoice* chosen) {
    highlighted_ = title;
    Draw();
    if (pull_down(title) == nullptr) {
      dropped_ = false;
      *chosen = {title, 0};
      return true;
    }
    OpenPullDown(title);
    return false;
  };
  for (;;) {
    MenuBarChoice chosen;
    if (open_ != 0) {
      Menu* menu = pull_down(open_);
      Event outside;
      std::vector<int> extra = {key::kLeft, key::kRight};
      extra.insert(extra.end(), def_.hooked_keys.begin(), def_.hooked_keys.end());
      // Alt with a title's letter goes to that title from inside a pull-down too, where the
      // letter alone picks an item.
      for (const MenuBarTitle& t : def_.titles) {
        const auto letter = static_cast<unsigned char>(t.text[0]);
        if (key::IsAltable(letter)) extra.push_back(key::Alt(letter));
      }
      const int result = menu->RunWith(display, extra, &outside);
      // The pull-down stays open after a choice, so the next Run goes on inside it unless it is
      // closed first.
      if (MenuChose(result)) return {open_, result};
      // Tested before the title letters, so a hooked Alt key calls the hook and does not change
      // titles. The loop then reads open_ afresh.
      if (const int code = HookedKey(result, true); code != 0) {
        def_.key_hook(code);
        continue;
      }
      if (const int title = key::IsAlt(-result) ? HotKeyTitle(-result) : 0; title != 0) {
        // take does not close anything when the new title has no pull-down, so the old one is
        // closed first.
        ClosePullDown();
        if (take(title, &chosen)) return chosen;
        continue;
      }
      if (result == MenuClosedBy(key::kLeft) || result == MenuClosedBy(key::kRight)) {
        const int next = Neighbour(open_, result == MenuClosedBy(key::kLeft) ? -1 : 1);
        ClosePullDown();
        highlighted_ = next;
        Draw();
        if (pull_down(next) != nullptr) {
          OpenPullDown(next);
        } else {
          dropped_ = true;  // the next Left/Right opens again
        }
        continue;
      }
      if (result == Menu::kClickedOutside) {
        const int title = TitleAt(outside.column, outside.row);
        if (title != 0 && title != open_) {
          ClosePullDown();
          if (take(title, &chosen)) return chosen;
        }
        continue;
      }
      // Escape or another closing key: up to the bar.
      ClosePullDown();
      Draw();
      continue;
    }
    screen_->SetCursor(1, 1, false);
    const Event e = display.Wait();
    if (e.kind == Event::Kind::end_of_input) {
      input_ended_ = true;
      dropped_ = false;
      return {};
    }
    if (e.kind == Event::Kind::mouse) {
      if (e.button == MouseButton::right) {
        // While dropped_ is set, leaving takes two steps: the first right click clears it, the
        // next ends the run. Escape works the same way.
        if (!dropped_) return {};
        dropped_ = false;
        continue;
      }
      if (const int title = TitleAt(e.column, e.row); title != 0 && take(title, &chosen))
        return chosen;
      continue;
    }
    switch (e.code) {
      case key::kLeft:
      case key::kRight:
        highlighted_ = Neighbour(highlighted_, e.code == key::kLeft ? -1 : 1);
        // dropped_ survives a title without a pull-down: from an open title 1, Right onto a bare
        // title 2 opens nothing, and Right again opens title 3.
        if (dropped_ && pull_down(highlighted_) != nullptr) {
          OpenPullDown(highlighted_);
        }
        Draw();
        continue;
      case key::kEnter:
      case key::kDown:
        if (take(highlighted_, &chosen)) return chosen;
        continue;
      case key::kF1:
        if (def_.help) {
          def_.help(highlighted_);
        } else {
          display.Beep();
        }
        continue;
      case key::kEscape:
        if (!dropped_) return {};
        dropped_ = false;
        continue;
      default:
        // Only keys not handled above get here, so on the bar a hooked F1 still gives help. Inside
        // a pull-down it reaches the hook, because RunWith tests the extra keys first.
        if (const int code = HookedKey(e.code, false); code != 0) {
          def_.key_hook(code);
          continue;
        }
        break;
    }
    if (const int title = HotKeyTitle(e.code); title != 0 && take(title, &chosen)) return chosen;
  }
}

}  // namespace textui
