/*
 * The bytes of a message are put together here in memory; no file is written. MessageText joins
 * the parts in order. The heading is composed with plain "\n" and converted as a whole, while the
 * tagline spells out its own CR LF.
 */
#include "commands/message_text.h"

#include "platform/text_file.h"
#include "platform/version.h"

namespace commands {
namespace {

// Colour code: byte 3, then the colour digit.
std::string Colour(char digit) {
  return std::string("\x03") + digit;
}

constexpr char kSingleLine = '\xC4';
constexpr char kDoubleLine = '\xCD';

}  // namespace

platform::Bytes MessageHeadingBytes(const MessageHeading& h) {
  std::string date = h.date_text;
  // The date brings its own "\n" and another is added below; keeping both would leave a blank line
  // in the heading.
  if (!date.empty() && date.back() == '\n') date.pop_back();
  std::string text = h.title;
  // Appended as a char, a zero end byte stays inside the string and the text goes on after it.
  text += static_cast<char>(h.title_end);
  text += h.sysop_name + " #1 @" + std::to_string(h.node_number) + "\n";
  text += date + "\n";
  // The literal is split because "\x040" would be read as one hex escape that takes in the 0.
  text +=
      "\x04"
      "0R [Korvex v";
  text += platform::kVersionText;
  text += "] - @" + std::to_string(h.node_number) + "." + h.network_name + "\n";
  // Written as a text-mode file writes it.
  std::string dos = platform::ToDosText(text);
  return platform::Bytes(dos.begin(), dos.end());
}

platform::Bytes Tagline() {
  const std::string separator = Colour('3') + kSingleLine;
  std::string t;
  t += Colour('0') + "------\r\n";
  t += Colour('3') + kSingleLine + kDoubleLine;
  t += Colour('7') + "Korvex";
  t += separator;
  t += Colour('9') + "v";
  t += Colour('2');
  t += platform::kVersionText;
  t += separator;
  for (const auto& [digit, word] :
       {std::pair{'5', "Network"}, std::pair{'1', "Coordinator's"}, std::pair{'6', "Toolkit"}}) {
    t += Colour(digit) + word + separator;
  }
  t += Colour('3') + kDoubleLine + kSingleLine;
  t += Colour('0');
  return platform::Bytes(t.begin(), t.end());
}

platform::Bytes MessageText(const MessageHeading& h, std::span<const std::uint8_t> body) {
  platform::Bytes out = MessageHeadingBytes(h);
  out.insert(out.end(), body.begin(), body.end());
  platform::Bytes tag = Tagline();
  out.insert(out.end(), tag.begin(), tag.end());
  return out;
}

}  // namespace commands
