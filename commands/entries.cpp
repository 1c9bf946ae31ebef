/*
 * Decides, from the text a user typed, whether mail and posts are addressed by number or by name.
 * The choices are made without output, so only EmailSomeone reaches the mail commands.
 */
#include "commands/entries.h"

#include "commands/mail.h"

namespace commands {

// Only a to z change; accented and other high bytes pass through in any locale.
std::string UpperCaseEntry(std::string_view typed) {
  std::string out(typed);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Reading stops at the first non-digit, no digits give 0, and values wrap: "65537" gives 1, "-1"
// gives 65535.
std::uint16_t LeadingNumber(std::string_view typed) {
  std::size_t i = 0;
  while (i < typed.size() && (typed[i] == ' ' || typed[i] == '\t')) ++i;
  bool negative = false;
  if (i < typed.size() && (typed[i] == '+' || typed[i] == '-')) negative = typed[i++] == '-';
  // 16-bit arithmetic all the way, as the entries have always been read.
  std::uint16_t v = 0;
  while (i < typed.size() && typed[i] >= '0' && typed[i] <= '9') {
    v = static_cast<std::uint16_t>(v * 10u + static_cast<unsigned>(typed[i++] - '0'));
  }
  return negative ? static_cast<std::uint16_t>(0u - v) : v;
}

// "12AB" is user 12, but "0" and " 5" are names, as the first character must be 1 to 9.
EmailAddressee ChooseEmailAddressee(std::string_view typed_user) {
  EmailAddressee a;
  std::string upper = UpperCaseEntry(typed_user);
  if (!upper.empty() && upper[0] >= '1' && upper[0] <= '9') {
    a.by_number = true;
    a.user_number = LeadingNumber(upper);
  } else {
    a.user_name = upper;
  }
  return a;
}

bool EmailSomeone(platform::OutputPort& status, UserPort& user, const settings::SettingsInForce& s,
                  std::string_view typed_user, std::uint16_t node, const std::string& title) {
  EmailAddressee a = ChooseEmailAddressee(typed_user);
  if (a.by_number) return EmailUserByNumber(status, user, s, title, a.user_number, node);
  return EmailUserByName(status, user, s, title, a.user_name, node);
}

PostSubType ChoosePostSubType(std::string_view typed_sub_type) {
  PostSubType p;
  p.sub_type = UpperCaseEntry(typed_sub_type);
  // A lower-case letter marks a name: "general" goes by name, "GENERAL" and "12" do not.
  p.by_name = p.sub_type != typed_sub_type;
  return p;
}

}  // namespace commands
