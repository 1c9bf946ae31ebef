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

}  // namespace
}  // namespace ui
