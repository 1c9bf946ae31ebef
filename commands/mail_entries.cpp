#include "commands/mail_entries.h"

#include "commands/mail.h"
#include "platform/ascii.h"
#include "platform/leading_number.h"

namespace commands {

std::string UpperCaseEntry(std::string_view typed) {
  return platform::AsciiUpper(typed);
}

EmailAddressee ChooseEmailAddressee(std::string_view typed_user) {
  EmailAddressee a;
  std::string upper = UpperCaseEntry(typed_user);
  if (!upper.empty() && upper[0] >= '1' && upper[0] <= '9') {
    a.by_number = true;
    a.user_number = platform::LeadingInteger16(upper);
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
  p.by_name = p.sub_type != typed_sub_type;
  return p;
}

}  // namespace commands
