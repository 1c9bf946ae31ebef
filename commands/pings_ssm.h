// Pings and short system messages, written straight into P99.NET (no encryption). Messages go
// to `status`; each call appends one whole packet or nothing, and says which.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/output_port.h"
#include "settings/records.h"

namespace commands {

// A ping ("!") to one node, after looking it up in the node directory.
bool PingNode(platform::OutputPort& status, const settings::SettingsInForce& s, std::uint16_t node);
// A ping to every node.
bool PingNet(platform::OutputPort& status, const settings::SettingsInForce& s);

// SUBS.INF in the network directory made to hold one empty line (CR LF).
bool WriteSubsInf(platform::OutputPort& status, const settings::SettingsInForce& s);
// "Ping Entire Net": PingNet, then SUBS.INF emptied, only when the ping went out (the answers
// to it refill the file).
bool PingEntireNet(platform::OutputPort& status, const settings::SettingsInForce& s);

// `text` (no terminator) to every node (group 0, minor type 99) or to the members of `group`
// (minor type 1000), from `source_node`.
bool SendSsm(platform::OutputPort& status, const settings::SettingsInForce& s,
             const std::string& text, std::uint16_t group, std::uint16_t source_node);
// The group form for any group, 0 included: minor type 1000, the group's members only.
bool SendSsmToGroup(platform::OutputPort& status, const settings::SettingsInForce& s,
                    const std::string& text, std::uint16_t group, std::uint16_t source_node);
// `text` to one node, from our node; a node not in the directory sends nothing.
bool SendSsmToNode(platform::OutputPort& status, const settings::SettingsInForce& s,
                   const std::string& text, std::uint16_t node);

// The typed messages as they travel: colour code 4, the label, colour code 2 (network) or 5
// (group), two blanks, the text.
std::string NetworkSsmText(std::string_view typed);
std::string GroupSsmText(std::string_view typed);

}  // namespace commands
