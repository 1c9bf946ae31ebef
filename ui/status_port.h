// An output port that prints into a window of the kit.
#pragma once

#include <functional>
#include <string_view>

#include "platform/output_port.h"
#include "textui/window.h"

namespace ui {

// Writes go to the window's formatted print; a closed window takes nothing. No message is cut
// short at one print's limit. `present`, when given, is what Show does: it puts the screen on
// the terminal.
class WindowPort : public platform::OutputPort {
 public:
  explicit WindowPort(textui::Window& window, std::function<void()> present = {})
      : window_(window), present_(std::move(present)) {}
  void Write(std::string_view cp437_text) override;
  void Show() override {
    if (present_ && window_.is_open()) present_();
  }

 private:
  textui::Window& window_;
  std::function<void()> present_;
};

}  // namespace ui
