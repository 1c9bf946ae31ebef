// MAIL.TMP: the heading, the body as the editor left it, and the tagline.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/files.h"

namespace commands {

// The byte after the title: a carriage return alone for mail and e-mail, a zero for a post.
inline constexpr std::uint8_t kMailTitleEnd = 0x0D;
inline constexpr std::uint8_t kPostTitleEnd = 0x00;

struct MessageHeading {
  std::string title;
  std::uint8_t title_end = kMailTitleEnd;
  std::string sysop_name;
  std::uint16_t node_number = 0;
  std::string date_text;  // as platform::CurrentDateText gives it, its "\n" included
  std::string network_name;
};

// Title and its end byte, "<sysop> #1 @<node>", the date, 0x04 "0R [Korvex v<version>] - @<node>.
// <network>", each line ended with CR LF.
platform::Bytes MessageHeadingBytes(const MessageHeading& h);

// The program's tagline with its colour codes; no line break after it.
platform::Bytes Tagline();

// Heading, body unchanged, tagline.
platform::Bytes MessageText(const MessageHeading& h, std::span<const std::uint8_t> body);

}  // namespace commands
