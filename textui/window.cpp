#include "textui/window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace textui {
namespace {

std::uint8_t EntryRoomAttr(std::uint8_t text_attr) {
  // Dark grey on the window's own background; a window already writing dark grey gets light grey.
  const std::uint8_t fg = (text_attr & 0x0F) == 0x08 ? 0x07 : 0x08;
  return static_cast<std::uint8_t>((text_attr & 0xF0) | fg);
}

bool IsControl(char c) {
  return c == '\n' || c == '\r' || c == '\b';
}

// The length of the text before its first "\n", "\r" or "\b". Progress lists run to
// hundreds of kilobytes: eight bytes a step, looking closer only at a word holding a byte
// below 0x0E.
std::size_t GlyphRun(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    if (((w - kOnes * 0x0E) & ~w & kHigh) != 0) break;
  }
  while (i < text.size() && !IsControl(text[i])) ++i;
  return i;
}

}  // namespace

bool Window::Open(int column, int row, int width, int height, std::string_view title,
                  FrameStyle style, std::uint8_t frame_attr, std::uint8_t text_attr,
                  std::uint8_t title_attr) {
  if (screen_ == nullptr || width < 3 || height < 3 || !FitsScreen(column, row, width, height))
    return false;
  // Reopening over itself must not save the window as if it were the screen beneath.
  Close();
  column_ = column;
  row_ = row;
  width_ = width;
  height_ = height;
  style_ = style;
  frame_attr_ = frame_attr;
  text_attr_ = text_attr;
  title_attr_ = title_attr;
  title_.assign(title);
  beneath_ = screen_->Save(column, row, width, height);
  open_ = true;
  DrawBox(*screen_, column, row, width, height, style, frame_attr, text_attr, title, title_attr);
  Clear();
  return true;
}

void Window::Close() {
  if (!open_) return;
  screen_->Restore(beneath_);
  open_ = false;
}

void Window::Clear() {
  if (!open_) return;
  screen_->Fill(column_ + 1, row_ + 1, text_width(), text_height(), ' ', text_attr_);
  text_column_ = 1;
  text_row_ = 1;
}

void Window::GoTo(int text_column, int text_row) {
  if (!open_) return;
  text_column_ = std::clamp(text_column, 1, text_width());
  text_row_ = std::clamp(text_row, 1, text_height());
}

void Window::NewLine() {
  text_column_ = 1;
  if (text_row_ < text_height()) {
    ++text_row_;
    return;
  }
  const int left = column_ + 1, top = row_ + 1;
  for (int r = top; r < top + text_height() - 1; ++r) {
    for (int c = left; c < left + text_width(); ++c) {
      const Cell below = screen_->At(c, r + 1);
      screen_->Put(c, r, below.ch, below.attr);
    }
  }
  screen_->Fill(left, top + text_height() - 1, text_width(), 1, ' ', text_attr_);
}

void Window::PutGlyph(std::uint8_t ch) {
  // The wrap waits for the next glyph, so a line that fills exactly and then ends with "\n"
  // does not leave an empty line behind it.
  if (text_column_ > text_width()) NewLine();
  screen_->Put(column_ + text_column_, row_ + text_row_, ch, text_attr_);
  ++text_column_;
}

void Window::PutRun(std::string_view glyphs) {
  // A run that goes on for more lines than the area holds leaves nothing of what was there
  // before and shows only its own last lines: the rows above the last are full, the last has
  // the rest after the final scroll. Laying out only that part from the bottom row, with the
  // wrap pending, draws the same cells without drawing what would scroll off.
  const std::size_t width = static_cast<std::size_t>(text_width());
  const std::size_t height = static_cast<std::size_t>(text_height());
  const std::size_t column = static_cast<std::size_t>(text_column_);
  const std::size_t fits = column > width ? 0 : width - column + 1;
  if (glyphs.size() > fits) {
    const std::size_t rest = glyphs.size() - fits;
    const std::size_t new_lines = (rest + width - 1) / width;
    if (new_lines > height) {
      const std::size_t last = rest - (new_lines - 1) * width;
      glyphs.remove_prefix(glyphs.size() - ((height - 1) * width + last));
      text_column_ = text_width() + 1;
      text_row_ = text_height();
    }
  }
  for (char c : glyphs) PutGlyph(static_cast<std::uint8_t>(c));
}

void Window::Print(std::string_view text) {
  if (!open_) return;
  PrintWhole(text.substr(0, std::min(text.size(), kMaxPrint)));
}

void Window::PrintWhole(std::string_view text) {
  if (!open_) return;
  // A text whose end holds twice as many line feeds as the area has lines scrolls away all that
  // came before them, whatever the window showed: lay out only that end, from a cleared area's
  // last line. A long message broken at words is drawn in the time of its last lines.
  const std::size_t wanted = 2 * static_cast<std::size_t>(text_height());
  if (text.size() > wanted * static_cast<std::size_t>(text_width())) {
    std::size_t count = 0, at = text.size();
    while (count < wanted && at > 0) {
      at = text.rfind('\n', at - 1);
      if (at == std::string_view::npos) break;
      ++count;
    }
    if (count == wanted && at != std::string_view::npos && at > 0) {
      screen_->Fill(column_ + 1, row_ + 1, text_width(), text_height(), ' ', text_attr_);
      text_row_ = text_height();
      text_column_ = 1;
      text.remove_prefix(at + 1);
    }
  }
  while (!text.empty()) {
    const std::size_t run = GlyphRun(text);
    if (run > 0) {
      PutRun(text.substr(0, run));
      text.remove_prefix(run);
      continue;
    }
    switch (text.front()) {
      case '\n':
        NewLine();
        break;
      case '\r':
        text_column_ = 1;
        break;
      default:  // '\b'
        // After a full line the wrap is still pending: one back is that line's last glyph.
        text_column_ = std::max(1, text_column_ - 1);
        break;
    }
    text.remove_prefix(1);
  }
  screen_->SetCursor(column_ + std::min(text_column_, text_width()), row_ + text_row_, false);
}

void Window::Printf(const char* format, ...) {
  if (!open_) return;
  char buffer[kMaxPrint + 1];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  Print(std::string_view(buffer, std::min(static_cast<std::size_t>(n), kMaxPrint)));
}

std::string Window::ReadLine(Display& display, int max_len) {
  std::string entry;
  if (!open_ || max_len <= 0) return entry;
  if (text_column_ > text_width()) NewLine();
  const int start = text_column_;
  const auto limit = static_cast<std::size_t>(std::min(max_len, text_width() - start + 1));
  const int screen_row = row_ + text_row_;
  const int left = column_ + start;
  const int room = static_cast<int>(limit);
  std::size_t at = 0;  // the cursor's place in the entry
  bool insert = true;
  const auto draw = [&] {
    screen_->PutText(left, screen_row, entry, text_attr_);
    const int used = static_cast<int>(entry.size());
    screen_->Fill(left + used, screen_row, room - used, 1, kEntryRoomChar,
                  EntryRoomAttr(text_attr_));
  };
  const auto place_cursor = [&] {
    const int c = std::min(start + static_cast<int>(at), text_width());
    screen_->SetCursor(column_ + c, screen_row, true);
  };
  draw();
  for (;;) {
    place_cursor();
    const Event e = display.Wait();
    if (e.kind == Event::Kind::end_of_input || e.IsKey(key::kEscape) ||
        (e.kind == Event::Kind::mouse && e.button == MouseButton::right)) {
      entry.clear();
      text_column_ = start;
      break;
    }
    if (e.kind != Event::Kind::key) continue;
    switch (e.code) {
      case key::kEnter:
        text_column_ = start + static_cast<int>(entry.size());
        break;
      case key::kLeft:
        if (at > 0) --at;
        continue;
      case key::kRight:
        if (at < entry.size()) ++at;
        continue;
      case key::kHome:
        at = 0;
        continue;
      case key::kEnd:
        at = entry.size();
        continue;
      case key::kInsert:
        insert = !insert;
        continue;
      case key::kBackspace:
        if (at == 0) continue;
        entry.erase(--at, 1);
        draw();
        continue;
      case key::kDelete:
        if (at >= entry.size()) continue;
        entry.erase(at, 1);
        draw();
        continue;
      default: {
        if (!key::IsChar(e.code) || e.code < 0x20) continue;
        const char ch = static_cast<char>(e.code);
        if (!insert && at < entry.size()) {
          entry[at++] = ch;
        } else if (entry.size() >= limit) {
          display.Beep();
          continue;
        } else {
          entry.insert(at++, 1, ch);
        }
        draw();
        continue;
      }
    }
    break;
  }
  // The room is not part of what the window shows afterwards.
  const int used = static_cast<int>(entry.size());
  screen_->Fill(left + used, screen_row, room - used, 1, ' ', text_attr_);
  screen_->SetCursor(column_ + std::min(text_column_, text_width()), screen_row, false);
  return entry;
}

}  // namespace textui
