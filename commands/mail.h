// Mail to the sysops of the network or of a group, e-mail to one user, posts on a sub. The
// coordinator writes the body in the editor (MAIL2.TMP); the command builds MAIL.TMP from it
// and appends one packet. MAIL.TMP and MAIL2.TMP are deleted whatever happens. One run at a
// time composes in a network directory: another is told so, and sends and removes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/context.h"
#include "packet/node_record.h"
#include "platform/output_port.h"
#include "settings/records.h"

namespace commands {

// The work files a run keeps in the network directory between commands, the update's: a run
// ended by a termination signal removes them. The mail commands' are removed too, but only
// while the command composing in them holds their lock (another run may be composing).
std::vector<std::string> RunWorkFiles(const std::string& network_dir);

// Group mail has password slots for groups 1 to 5 only.
inline constexpr std::uint16_t kHighestMailGroup = 5;

// Group 0: every sysop of the network, method 511, the title opened by the mail stamp, then the
// verification packet. Group 1-5: the group's sysops, method 256 + group. True when the mail
// was appended.
bool MailAllSysops(platform::OutputPort& status, UserPort& user, const settings::SettingsInForce& s,
                   std::uint16_t group);

// The verification after a network-wide mail: `stamp_text` (no terminator) to every node of
// the directory already read, method 99.
bool SendMailVerification(platform::OutputPort& status, const settings::SettingsInForce& s,
                          const std::string& stamp_text, std::uint16_t source_node,
                          const std::vector<packet::NodeRecord>& nodes);

// E-mail to a user of a node, by user number or by user name. True when appended.
bool EmailUserByNumber(platform::OutputPort& status, UserPort& user,
                       const settings::SettingsInForce& s, const std::string& title,
                       std::uint16_t user_number, std::uint16_t node);
bool EmailUserByName(platform::OutputPort& status, UserPort& user,
                     const settings::SettingsInForce& s, const std::string& title,
                     const std::string& user_name, std::uint16_t node);

// A post on a sub, addressed to our own node: by sub-type number (its leading digits) or, with
// `by_name`, by sub-type name. Our node is added to the sub's subscriber file N<sub>.NET when
// that file exists and lacks it. A number outside 0 to 65535 is refused before anything is
// written. True when appended.
bool PostMessage(platform::OutputPort& status, UserPort& user, const settings::SettingsInForce& s,
                 const std::string& title, const std::string& sub_type, bool by_name);

}  // namespace commands
