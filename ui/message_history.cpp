/*
 * Replays status text as a terminal line would, keeping the result as lines. Add splits the text
 * at control characters and writes each run at column_, which may stand inside the stored text or
 * past its limit. EndCurrent moves the finished line to the deque and resets the state for the
 * next.
 */
#include "ui/message_history.h"

#include <algorithm>
#include <cstring>

#include "platform/format.h"

namespace ui {

void MessageHistory::EndCurrent() {
  if (dropped_ > 0) current_ += platform::Format(" ... (%zu more characters)", dropped_);
  lines_.push_back(std::move(current_));
  current_.clear();
  column_ = 0;
  dropped_ = 0;
  // One line is added per call, so dropping one is enough to hold the limit.
  if (lines_.size() > kMaxLines) lines_.pop_front();
}

void MessageHistory::Add(std::string_view text) {
  while (!text.empty()) {
    // A run of glyphs at a time: progress lists are long.
    std::size_t run = text.size();
    // Each search covers only the run left by the one before, so the earliest control character
    // wins: in "ab\rcd\n" the newline gives 5, then the return cuts it to 2.
    for (const char control : {'\n', '\r', '\b'}) {
      const void* at = std::memchr(text.data(), control, run);
      if (at != nullptr) run = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
    }
    std::string_view glyphs = text.substr(0, run);
    if (column_ < kMaxLineChars && !glyphs.empty()) {
      const std::size_t room = kMaxLineChars - column_;
      const std::string_view kept = glyphs.substr(0, room);
      // After "abcdef", "\rXY" gives "XYcdef": overlapped characters are replaced and the rest
      // appended. Below the limit column_ never passes the stored length, so appending needs no
      // padding.
      if (column_ < current_.size()) {
        const std::size_t over = std::min(kept.size(), current_.size() - column_);
        current_.replace(column_, over, kept.substr(0, over));
        current_.append(kept.substr(over));
      } else {
        current_.append(kept);
      }
    }
    if (column_ + glyphs.size() > kMaxLineChars) {
      const std::size_t past = column_ + glyphs.size() - kMaxLineChars;
      // The furthest reach counts, not the sum, since text after "\r" covers the same columns
      // again: 2500 glyphs, then 2100 over them, leave 500 dropped.
      dropped_ = std::max(dropped_, past);
    }
    column_ += glyphs.size();
    if (run == text.size()) break;
    const char c = text[run];
    if (c == '\n') {
      EndCurrent();
    } else if (c == '\r') {
      column_ = 0;
    } else if (column_ > 0) {  // '\b'
      --column_;
    }
    text.remove_prefix(run + 1);
  }
}

void MessageHistory::EndLine() {
  if (!current_.empty()) Add("\n");
  column_ = 0;
}

std::vector<std::string> MessageHistory::Lines() const {
  std::vector<std::string> out(lines_.begin(), lines_.end());
  if (!current_.empty()) out.push_back(current_);
  return out;
}

std::vector<std::string> WrapAtWords(std::string_view line, std::size_t width) {
  std::vector<std::string> out;
  while (line.size() > width) {
    // Searching from width itself lets a word fill the piece exactly: "hello world" at width 5
    // gives "hello" and "world", the blank between dropped. Width must be at least 1, or the loop
    // makes no progress.
    std::size_t cut = line.rfind(' ', width);
    // A word longer than the width is cut where the width ends.
    if (cut == std::string_view::npos || cut == 0 || line.find_first_not_of(' ') >= cut) {
      cut = width;
      out.emplace_back(line.substr(0, cut));
      line.remove_prefix(cut);
    } else {
      out.emplace_back(line.substr(0, cut));
      line.remove_prefix(cut + 1);
    }
  }
  // An empty line still gives one empty piece, so blank lines keep their row in the viewer.
  out.emplace_back(line);
  return out;
}

}  // namespace ui
