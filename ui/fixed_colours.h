// The colours the screens always draw in, by role. The backdrop, the status and input windows
// and the menu bar take theirs from the colour settings instead (colours.h).
#pragma once

#include <cstdint>

#include "commands/context.h"
#include "textui/menu.h"

namespace ui::fixed {

struct QuestionColours {
  std::uint8_t frame, text;
};

// The confirmation boxes.
constexpr QuestionColours ForQuestion(commands::QuestionLook look) {
  using commands::QuestionLook;
  switch (look) {
    case QuestionLook::caution:
      return {0x4F, 0x4B};
    case QuestionLook::offer:
      return {0x78, 0x74};
    case QuestionLook::follow_up:
      return {0x2F, 0x2B};
    case QuestionLook::deletion:
      return {0x2F, 0x28};
    case QuestionLook::check_entries:
      return {0x39, 0x34};
    case QuestionLook::confirm_change:
      break;
  }
  return {0x1F, 0x1B};
}

// The lines of a report, on the status window's text colour `text`. Headings and problems keep
// its background with a foreground of their own; the pending-lines warning has a colour of its
// own that stands out against any background the window is given.
constexpr std::uint8_t ForReportRole(commands::ReportRole role, std::uint8_t text) {
  using commands::ReportRole;
  const auto on_window = [text](std::uint8_t fg) {
    return static_cast<std::uint8_t>((text & 0x70) | fg);
  };
  switch (role) {
    case ReportRole::summary:
    case ReportRole::heading:
      return on_window(0x0F);
    case ReportRole::error:
      return on_window(0x0C);
    case ReportRole::warning:
      return on_window(0x0E);
    case ReportRole::pending:
      // Yellow on red, or yellow on blue in a window that is itself red.
      return (text & 0x70) == 0x40 ? 0x1E : 0x4E;
    case ReportRole::change:
    case ReportRole::note:
      break;
  }
  return text;
}
// The report's bar: the window's colours the other way round.
constexpr std::uint8_t ReportHighlight(std::uint8_t text) {
  return static_cast<std::uint8_t>(((text & 0x07) << 4) | ((text >> 4) & 0x07));
}

// Information boxes.
struct InfoBoxColours {
  std::uint8_t title, frame, text;
};
inline constexpr InfoBoxColours kHelpBox{0x75, 0x79, 0x71};
inline constexpr InfoBoxColours kSettingsViewBox{0x75, 0x71, 0x79};
inline constexpr InfoBoxColours kPasswordNoticeBox{0xA4, 0x29, 0x2E};
inline constexpr InfoBoxColours kSystemFormHelpBox{0xA0, 0x2F, 0x2E};

// The window that lists the passwords as they are typed.
struct WindowColours {
  std::uint8_t frame, text, title;
};
inline constexpr WindowColours kPasswordListWindow{0x4F, 0x4A, 0x4B};

// Menus other than the menu bar.
inline constexpr textui::MenuColours kPullDownMenu{.title = 0x1F,
                                                   .frame = 0x13,
                                                   .item = 0x1F,
                                                   .highlight = 0x5B,
                                                   .disabled = 0x13,
                                                   .hot_key = 0x1E};
inline constexpr textui::MenuColours kOptionsMenu{.title = 0x1E,
                                                  .frame = 0x1F,
                                                  .item = 0x1F,
                                                  .highlight = 0x70,
                                                  .disabled = 0x17,
                                                  .hot_key = 0x1D};
inline constexpr textui::MenuColours kEditWhichMenu{.title = 0x70,
                                                    .frame = 0x13,
                                                    .item = 0x1F,
                                                    .highlight = 0x5B,
                                                    .disabled = 0x18,
                                                    .hot_key = 0x1C};
inline constexpr textui::MenuColours kFileChoiceMenu{.title = 0x4E,
                                                     .frame = 0x4F,
                                                     .item = 0x4B,
                                                     .highlight = 0x70,
                                                     .disabled = 0x43,
                                                     .hot_key = 0x4B};
inline constexpr textui::MenuColours kNetworkChoiceMenu{.title = 0x1B,
                                                        .frame = 0x15,
                                                        .item = 0x1F,
                                                        .highlight = 0x71,
                                                        .disabled = 0x13,
                                                        .hot_key = 0x1F};

// The input window's text while a node number is typed for Delete or Edit, and after it.
inline constexpr std::uint8_t kNodeEntry = 0x5F;
inline constexpr std::uint8_t kAfterNodeEntry = 0x5B;

// The colour-file failure, written where the cursor is before the run ends.
inline constexpr std::uint8_t kColourFileFailure = 0x07;

// The system and callout forms.
inline constexpr std::uint8_t kFormBackground = 0x38;  // frame and background
inline constexpr std::uint8_t kSystemFormTitle = 0x3A;
inline constexpr std::uint8_t kCalloutFormTitle = 0x3B;
inline constexpr std::uint8_t kFormCursor = 0x1E;
inline constexpr std::uint8_t kFormLabel = 0x30;
inline constexpr std::uint8_t kFormHint = 0x31;       // value ranges; the callout headings
inline constexpr std::uint8_t kFormSpaceHint = 0x34;  // "Space To Change"; the callout times
inline constexpr std::uint8_t kFormPressF1 = 0x4E;
inline constexpr std::uint8_t kFormShadow = 0x30;
inline constexpr std::uint8_t kFormInput = 0x1F;
inline constexpr std::uint8_t kFormButton = 0x4F;
inline constexpr std::uint8_t kCalloutIdentity = 0x5F;  // name, node, macro and password
inline constexpr std::uint8_t kCalloutBracket = 0x3F;
inline constexpr std::uint8_t kCalloutOnOff = 0x2E;
inline constexpr std::uint8_t kCalloutNote = 0x38;  // "[Leave NUMERIC options =0 ...]"

}  // namespace ui::fixed
