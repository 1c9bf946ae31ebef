#include "ui/fixed_colours.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

using commands::QuestionLook;

// The commands name a look; these are the bytes each look is drawn in.
TEST(FixedColours, EachQuestionLookHasItsBoxColours) {
  const struct {
    QuestionLook look;
    std::uint8_t frame, text;
  } kCases[] = {
      {QuestionLook::confirm_change, 0x1F, 0x1B}, {QuestionLook::caution, 0x4F, 0x4B},
      {QuestionLook::offer, 0x78, 0x74},          {QuestionLook::follow_up, 0x2F, 0x2B},
      {QuestionLook::deletion, 0x2F, 0x28},       {QuestionLook::check_entries, 0x39, 0x34},
  };
  for (const auto& c : kCases) {
    const fixed::QuestionColours got = fixed::ForQuestion(c.look);
    EXPECT_EQ(got.frame, c.frame) << static_cast<int>(c.look);
    EXPECT_EQ(got.text, c.text) << static_cast<int>(c.look);
  }
  // A question that names no look is a plain confirmation.
  EXPECT_EQ(commands::YesNoQuestion{}.look, QuestionLook::confirm_change);
}

// Report lines keep the window's background; the pending warning has its own colours, never
// those of the window it is in.
TEST(FixedColours, ReportRolesOnTheStatusWindowsColours) {
  using commands::ReportRole;
  const struct {
    ReportRole role;
    std::uint8_t on_blue, on_red;  // in a window of white on blue, of light grey on red
  } kCases[] = {
      {ReportRole::summary, 0x1F, 0x4F}, {ReportRole::heading, 0x1F, 0x4F},
      {ReportRole::error, 0x1C, 0x4C},   {ReportRole::warning, 0x1E, 0x4E},
      {ReportRole::pending, 0x4E, 0x1E}, {ReportRole::change, 0x1F, 0x47},
      {ReportRole::note, 0x1F, 0x47},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(fixed::ForReportRole(c.role, 0x1F), c.on_blue) << static_cast<int>(c.role);
    EXPECT_EQ(fixed::ForReportRole(c.role, 0x47), c.on_red) << static_cast<int>(c.role);
  }
  EXPECT_EQ(fixed::ReportHighlight(0x1F), 0x71);
  EXPECT_EQ(fixed::ReportHighlight(0x47), 0x74);
}

}  // namespace
}  // namespace ui
