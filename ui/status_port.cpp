#include "ui/status_port.h"

namespace ui {

void WindowPort::Write(std::string_view cp437_text) {
  if (!window_.is_open()) return;
  window_.PrintWhole(cp437_text);
}

}  // namespace ui
