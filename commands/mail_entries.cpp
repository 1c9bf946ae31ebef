/*
 * Typed menu entries are sorted here into number or name before a mail command runs. EmailSomeone
 * classifies the entry with ChooseEmailAddressee, then hands over to EmailUserByNumber or
 * EmailUserByName. ChoosePostSubType makes the like choice for a post but sends nothing itself.
 */
#include "commands/mail_entries.h"

#include "commands/mail.h"
#include "platform/ascii.h"
#include "platform/format.h"
#include "platform/leading_number.h"
#include "platform/send_log.h"

namespace commands {

std::string UpperCaseEntry(std::string_view typed) {
  return platform::AsciiUpper(typed);
}

bool TypedNumber16(platform::OutputPort& status, std::string_view entry, const char* what,
                   std::uint16_t& number, const char* number_is) {
  if (platform::LeadingUnsigned16(entry, number)) return true;
  // The copy gives %s the terminator that a string_view need not have.
  const std::string shown(entry);
  const std::string why = platform::Format("Invalid %s %s (a %s is 0 to 65535)", what,
                                           shown.c_str(), number_is != nullptr ? number_is : what);
  status.Printf("\r\n  %s!  Aborting!", why.c_str());
  platform::NoteFailure(status, why);
  return false;
}

EmailAddressee ChooseEmailAddressee(std::string_view typed_user) {
  EmailAddressee a;
  std::string upper = UpperCaseEntry(typed_user);
  // The empty test must come first, as upper[0] is read next. "12" is user number 12, while "012"
  // is kept as a name.
  if (!upper.empty() && upper[0] >= '1' && upper[0] <= '9') {
    a.by_number = true;
    a.number_fits = platform::LeadingUnsigned16(upper, a.user_number);
  } else {
    a.user_name = upper;
  }
  return a;
}

bool EmailSomeone(platform::OutputPort& status, UserPort& user, const settings::SettingsInForce& s,
                  std::string_view typed_user, std::uint16_t node, const std::string& title) {
  EmailAddressee a = ChooseEmailAddressee(typed_user);
  if (a.by_number) {
    std::uint16_t number = 0;
    // Parsing again, instead of testing number_fits, gets an entry such as "70000" reported and
    // counted as a failure.
    if (!TypedNumber16(status, UpperCaseEntry(typed_user), "user number", number)) return false;
    return EmailUserByNumber(status, user, s, title, number, node);
  }
  return EmailUserByName(status, user, s, title, a.user_name, node);
}

PostSubType ChoosePostSubType(std::string_view typed_sub_type) {
  PostSubType p;
  p.sub_type = UpperCaseEntry(typed_sub_type);
  // Digits have no case, so "12" compares equal and by_name stays false; "general" becomes
  // "GENERAL", differs, and sets it.
  p.by_name = p.sub_type != typed_sub_type;
  return p;
}

}  // namespace commands
