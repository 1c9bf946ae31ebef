#include "ui/message_history.h"

namespace ui {

void MessageHistory::Add(std::string_view text) {
  for (const char c : text) {
    if (c == '\n') {
      lines_.push_back(std::move(current_));
      current_.clear();
      column_ = 0;
      if (lines_.size() > kMaxLines) lines_.pop_front();
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == '\b') {
      if (column_ > 0) --column_;
    } else {
      if (column_ < current_.size()) {
        current_[column_] = c;
      } else {
        current_ += c;
      }
      ++column_;
    }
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
  out.emplace_back(line);
  return out;
}

}  // namespace ui
