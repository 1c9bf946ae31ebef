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

// E-Mail Someone: an entry that starts with 1-9 is a user number, anything else a name.
struct EmailAddressee {
  bool by_number = false;
  std::uint16_t user_number = 0;  // when by_number
  std::string user_name;          // the entry in capitals, when not
};
EmailAddressee ChooseEmailAddressee(std::string_view typed_user);

// EmailUserByNumber or EmailUserByName, as the entry says.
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
