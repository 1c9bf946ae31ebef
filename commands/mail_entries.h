// How the menu's typed entries become the arguments of the mail and post commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/context.h"
#include "platform/output_port.h"
#include "settings/records.h"

namespace commands {

// The letters a-z turned into A-Z; nothing else changes.
std::string UpperCaseEntry(std::string_view typed);

// A typed entry's leading number into `number` when it lies in 0 to 65535. Otherwise false,
// with "Invalid <what> <entry> (a <number_is> is 0 to 65535)!  Aborting!" on `status` (the
// number named as `what` unless `number_is` is given), counted as a failure: wrapped to 16
// bits, "65543" would be 7 and "-1" 65535, another than the one typed.
bool TypedNumber16(platform::OutputPort& status, std::string_view entry, const char* what,
                   std::uint16_t& number, const char* number_is = nullptr);

// E-Mail Someone: an entry that starts with 1-9 is a user number, anything else a name.
struct EmailAddressee {
  bool by_number = false;
  bool number_fits = true;        // when by_number: the number lies in 0 to 65535
  std::uint16_t user_number = 0;  // when by_number and it fits
  std::string user_name;          // the entry in capitals, when not
};
EmailAddressee ChooseEmailAddressee(std::string_view typed_user);

// EmailUserByNumber or EmailUserByName, as the entry says; a user number past 65535 is refused
// as TypedNumber16 refuses it, and nothing is sent.
bool EmailSomeone(platform::OutputPort& status, UserPort& user, const settings::SettingsInForce& s,
                  std::string_view typed_user, std::uint16_t node, const std::string& title);

// Post a Message: the sub-type in capitals, and the name flag, set exactly when the
// upper-casing changed a letter.
struct PostSubType {
  std::string sub_type;
  bool by_name = false;
};
PostSubType ChoosePostSubType(std::string_view typed_sub_type);

}  // namespace commands
