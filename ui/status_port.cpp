#include "ui/status_port.h"

#include <algorithm>

namespace ui {

void WindowPort::Write(std::string_view cp437_text) {
  if (!window_.is_open()) return;
  while (!cp437_text.empty()) {
    const std::size_t n = std::min(cp437_text.size(), textui::kMaxPrint);
    window_.Print(cp437_text.substr(0, n));
    cp437_text.remove_prefix(n);
  }
}

}  // namespace ui
