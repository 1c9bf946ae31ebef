/*
 * Shows rows in a framed window and moves a bar over those that are selectable. Three values carry
 * the state: highlighted_ is the bar's row index or -1 when no row can take it, top_ is the first
 * row in view, and shift_ is how far the text is pushed sideways. Run() changes them by key or
 * mouse and redraws before each wait. The caller opens the list, sets the rows, and may call Run()
 * repeatedly, replacing rows in between, since the bar's place is kept until Close().
 */
#include "ui/scroll_list.h"

#include <algorithm>

#include "platform/format.h"
#include "textui/keys.h"

namespace ui {
namespace {

// Left and Right push the list sideways by this many columns.
constexpr int kShiftStep = 8;

}  // namespace

bool ScrollList::Open(textui::Screen& screen, const ScrollListLook& look) {
  look_ = look;
  // Draw() goes on using this pointer, so the screen must outlive the list's use.
  screen_ = &screen;
  window_.set_screen(screen);
  if (!window_.Open(look.column, look.row, look.width, look.height, look.title, look.frame,
                    look.frame_attr, look.text_attr, look.title_attr)) {
    return false;
  }
  Draw();
  return true;
}

void ScrollList::Close() {
  window_.Close();
}

int ScrollList::visible_rows() const {
  return std::max(0, window_.text_height() - (look_.header.empty() ? 0 : 1));
}

// The search includes `from` itself and gives -1 when nothing is found or `from` is outside the
// rows, so callers may pass an index one off either end. The direction must be 1 or -1; 0 would
// never leave a row that is not selectable.
int ScrollList::Selectable(int from, int direction) const {
  for (int i = from; i >= 0 && i < static_cast<int>(rows_.size()); i += direction) {
    if (rows_[static_cast<std::size_t>(i)].selectable) return i;
  }
  return -1;
}

void ScrollList::SetRows(std::vector<ListRow> rows) {
  rows_ = std::move(rows);
  const int last = static_cast<int>(rows_.size()) - 1;
  // Keeps the bar at its old index where possible: on row 5 with four new rows it goes to row 3,
  // or to the nearest selectable row below, then above. An empty list gives -1.
  int at = std::clamp(highlighted_, 0, std::max(0, last));
  int found = Selectable(at, 1);
  if (found < 0) found = Selectable(at, -1);
  highlighted_ = found;
  top_ = std::clamp(top_, 0, std::max(0, static_cast<int>(rows_.size()) - visible_rows()));
  Reveal();
  Draw();
}

// Keeps the bar in view; a heading right above it comes into view with it.
void ScrollList::Reveal() {
  const int visible = visible_rows();
  if (highlighted_ < 0 || visible == 0) {
    top_ = 0;
    return;
  }
  if (highlighted_ < top_) top_ = highlighted_;
  // With 14 visible rows, top_ 0 and the bar on row 20, top_ becomes 20 - 14 + 1 = 7 and the bar
  // is on the last line.
  if (highlighted_ >= top_ + visible) top_ = highlighted_ - visible + 1;
  // Steps up over unselectable rows as long as the bar stays in view and is on the first
  // selectable row after them.
  while (top_ > 0 && !rows_[static_cast<std::size_t>(top_ - 1)].selectable &&
         highlighted_ - (top_ - 1) < visible && highlighted_ == Selectable(top_ - 1, 1)) {
    --top_;
  }
}

// On the last selectable row, going on down shows the rows under it (what a change replaces)
// as far as the bar stays in view.
void ScrollList::RevealBelowLast() {
  if (highlighted_ < 0 || Selectable(highlighted_ + 1, 1) >= 0) return;
  const int end_top = std::max(0, static_cast<int>(rows_.size()) - visible_rows());
  // With 20 rows, 14 visible, the bar on the last selectable row 17 and top_ 4, end_top is 6, so
  // rows 18 and 19 come into view. The inner minimum keeps the bar from scrolling off the top when
  // more than a page follows it.
  top_ = std::max(top_, std::min(highlighted_, end_top));
}

void ScrollList::MoveTo(int row, int direction) {
  const int last = static_cast<int>(rows_.size()) - 1;
  row = std::clamp(row, 0, std::max(0, last));
  int found = Selectable(row, direction);
  // Looking back the other way handles a target among trailing unselectable rows: PgDn then ends
  // on the last selectable row. If neither search finds one, the bar stays.
  if (found < 0) found = Selectable(row, -direction);
  if (found >= 0) highlighted_ = found;
  Reveal();
}

int ScrollList::SelectableCount(int* position) const {
  int count = 0;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    if (!rows_[static_cast<std::size_t>(i)].selectable) continue;
    ++count;
    // Written just when the bar's row is met, so the caller sets a starting value. The number
    // counts selectable rows: with headings or "was" rows above, it is lower than the row index.
    if (i == highlighted_ && position != nullptr) *position = count;
  }
  return count;
}

void ScrollList::Draw() {
  if (!window_.is_open()) return;
  textui::Screen& screen = *screen_;
  const int left = window_.column() + 1, width = window_.text_width();
  int line = window_.row() + 1;
  // One blank either side of every row, as the menus have.
  // The bar is a highlight by role too: without colour its attribute alone shows nothing.
  auto put = [&](std::string_view fixed, std::string_view text, std::uint8_t attr,
                 textui::Emphasis role = textui::Emphasis::none) {
    // Filling the line first wipes what a longer row left there and carries the bar across the
    // full width.
    screen.Fill(left, line, width, 1, ' ', attr, role);
    std::string shown(fixed);
    // Sideways shifting cuts the text alone; the fixed column and the header stay. A text no
    // longer than the shift shows nothing.
    if (static_cast<int>(text.size()) > shift_)
      shown += text.substr(static_cast<std::size_t>(shift_));
    screen.PutText(left + 1, line,
                   shown.substr(0, static_cast<std::size_t>(std::max(0, width - 2))), attr, role);
    ++line;
  };
  if (!look_.header.empty()) put(look_.header, {}, look_.header_attr);
  const int visible = visible_rows();
  for (int i = 0; i < visible; ++i) {
    const int r = top_ + i;
    if (r >= static_cast<int>(rows_.size())) {
      if (rows_.empty() && i == 0) {
        put(look_.empty_text, {}, look_.text_attr);
      } else {
        put({}, {}, look_.text_attr);
      }
      continue;
    }
    const ListRow& row = rows_[static_cast<std::size_t>(r)];
    // The bar's colour outranks the row's own, and a row attribute of 0 stands for the list's text
    // colour.
    const std::uint8_t attr = r == highlighted_ ? look_.highlight_attr
                              : row.attr != 0   ? row.attr
                                                : look_.text_attr;
    put(row.fixed, row.text, attr,
        r == highlighted_ ? textui::Emphasis::highlight : textui::Emphasis::none);
  }
  // Where the bar is, in the bottom border: " 3 of 120 ".
  const int bottom = window_.row() + window_.height() - 1;
  // Redrawn on each pass because the label lies in the border: going from " 10 of 120 " to " 9 of
  // 120 " would otherwise leave a character behind. Title and label must follow the frame.
  textui::DrawFrame(screen, window_.column(), window_.row(), window_.width(), window_.height(),
                    look_.frame, look_.frame_attr);
  textui::DrawTitle(screen, window_.column(), window_.row(), window_.width(), look_.title,
                    look_.title_attr);
  int position = 0;
  const int count = SelectableCount(&position);
  if (count > 0) {
    const std::string label = platform::Format(" %d of %d ", position, count);
    // Leaves one border cell before the corner: in a 78-wide box at column 2, " 3 of 120 " starts
    // at 68 and ends at 77, with the corner at 79. A box too narrow for it gets no label.
    const int at = window_.column() + window_.width() - 2 - static_cast<int>(label.size());
    if (at > window_.column()) screen.PutText(at, bottom, label, look_.title_attr);
  }
  screen.SetCursor(1, 1, false);
}

int ScrollList::Run(textui::Display& display, const std::vector<int>& keys) {
  namespace key = textui::key;
  for (;;) {
    Draw();
    const textui::Event e = display.Wait();
    if (e.kind == textui::Event::Kind::end_of_input) return key::kEscape;
    if (e.kind == textui::Event::Kind::mouse) {
      if (e.button == textui::MouseButton::right) return key::kEscape;
      const int first = window_.row() + 1 + (look_.header.empty() ? 0 : 1);
      // With the box at row 2 and a header, the first list line is screen row 4, so a click on row
      // 6 with top_ 7 means row 9. A click moves the bar but does not return.
      const int r = top_ + e.row - first;
      if (e.column > window_.column() && e.column < window_.column() + window_.width() - 1 &&
          e.row >= first && e.row < first + visible_rows() && r < static_cast<int>(rows_.size()) &&
          rows_[static_cast<std::size_t>(r)].selectable) {
        highlighted_ = r;
      }
      continue;
    }
    const int code = e.code;
    if (code == key::kEnter || code == key::kEscape) return code;
    // The caller's keys are tested before the movement keys, so one listed there returns instead
    // of moving the bar. The window stays open on return.
    if (std::find(keys.begin(), keys.end(), code) != keys.end()) return code;
    const int page = std::max(1, visible_rows());
    const int last = static_cast<int>(rows_.size()) - 1;
    switch (code) {
      case key::kUp:
        // Tested beforehand because MoveTo() would search back down and never tell that the top
        // was reached.
        if (highlighted_ >= 0 && Selectable(highlighted_ - 1, -1) >= 0) {
          MoveTo(highlighted_ - 1, -1);
        } else {
          // At the first selectable row: show what stands above it.
          top_ = 0;
          Reveal();
        }
        break;
      case key::kDown:
        if (highlighted_ >= 0) MoveTo(highlighted_ + 1, 1);
        RevealBelowLast();
        break;
      case key::kPgUp:
        if (highlighted_ >= 0) MoveTo(highlighted_ - page, -1);
        break;
      case key::kPgDn:
        if (highlighted_ >= 0) MoveTo(highlighted_ + page, 1);
        RevealBelowLast();
        break;
      case key::kHome:
        MoveTo(0, 1);
        top_ = 0;
        // If the first selectable row lies beyond the first page, this scrolls back down to keep
        // the bar in view.
        Reveal();
        break;
      case key::kEnd:
        MoveTo(last, -1);
        RevealBelowLast();
        break;
      case key::kLeft:
        shift_ = std::max(0, shift_ - kShiftStep);
        break;
      case key::kRight: {
        std::size_t longest = 0;
        for (const ListRow& row : rows_) longest = std::max(longest, row.text.size());
        // Stops while some of the longest text still shows: for 30 characters the shift goes 8,
        // 16, 24, and 32 is refused.
        if (shift_ + kShiftStep < static_cast<int>(longest)) shift_ += kShiftStep;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace ui
