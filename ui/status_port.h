// An output port that prints into a window of the kit.
#pragma once

#include <functional>
#include <string_view>

#include "platform/output_port.h"
#include "textui/window.h"
#include "ui/message_history.h"

namespace ui {

// Writes go to the window's formatted print; a closed window takes nothing. No message is cut
// short at one print's limit. With a history (the status window), what the window takes is also
// kept there, and a word that would not fit the rest of the line starts the next one.
// `present`, when given, is what Show does: it puts the screen on the terminal.
class WindowPort : public platform::OutputPort {
 public:
  explicit WindowPort(textui::Window& window, MessageHistory* history = nullptr,
                      std::function<void()> present = {})
      : window_(window), history_(history), present_(std::move(present)) {}
  void Write(std::string_view cp437_text) override;
  void Show() override {
    if (present_ && window_.is_open()) present_();
  }

 private:
  void Print(std::string_view text);

  textui::Window& window_;
  MessageHistory* history_;
  std::function<void()> present_;
};

}  // namespace ui
