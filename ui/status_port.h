// An output port that prints into a window of the kit.
#pragma once

#include <string_view>

#include "platform/output_port.h"
#include "textui/window.h"
#include "ui/message_history.h"

namespace ui {

// Writes go to the window's formatted print; a closed window takes nothing. A text longer
// than one print's limit goes out in several prints, so no message is cut short. With a
// history (the status window), what the window takes is also kept there, and a word that
// would not fit the rest of the line starts the next one.
class WindowPort : public platform::OutputPort {
 public:
  explicit WindowPort(textui::Window& window, MessageHistory* history = nullptr)
      : window_(window), history_(history) {}
  void Write(std::string_view cp437_text) override;

 private:
  void Print(std::string_view text);

  textui::Window& window_;
  MessageHistory* history_;
};

}  // namespace ui
