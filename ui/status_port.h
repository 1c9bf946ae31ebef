// An output port that prints into a window of the kit.
#pragma once

#include <string_view>

#include "platform/output_port.h"
#include "textui/window.h"

namespace ui {

// Writes go to the window's formatted print; a closed window takes nothing. A text longer
// than one print's limit goes out in several prints, so no message is cut short.
class WindowPort : public platform::OutputPort {
 public:
  explicit WindowPort(textui::Window& window) : window_(window) {}
  void Write(std::string_view cp437_text) override;

 private:
  textui::Window& window_;
};

}  // namespace ui
