// Sending one file of the network directory, encrypted with method 10, to every node, to the
// nodes of one group, or to one node. Messages go to `status`; each send appends one whole
// packet to P99.NET or nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/output_port.h"
#include "settings/records.h"

namespace commands {

// BBSLIST.<group> / CONNECT.<group> to the members of that group. True when appended.
bool SendGroupBbsList(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t group);
bool SendGroupConnect(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t group);
// BBSLIST.<group> / CONNECT.<group> to every node (the number only picks the file).
bool SendBbsListToNet(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t group);
bool SendConnectToNet(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t group);

// A named file; the caller has normally run the presence check. True when the packet was
// appended (a pending update whose transmission failed must stay pending).
bool SendFileToNet(platform::OutputPort& status, const settings::SettingsInForce& s,
                   const std::string& name);
bool SendFileToGroup(platform::OutputPort& status, const settings::SettingsInForce& s,
                     const std::string& name, std::uint16_t group);
// False when no record has the node, or nothing could be sent.
bool SendFileToNode(platform::OutputPort& status, const settings::SettingsInForce& s,
                    const std::string& name, std::uint16_t node);

// "Got New <name> For <network_name>", the notice that follows a sent file.
std::string GotNewText(std::string_view name, std::string_view network_name);
// The notice to the destinations the file went to, as a short system message from our node.
bool AnnounceNewFileToNet(platform::OutputPort& status, const settings::SettingsInForce& s,
                          const std::string& name);
bool AnnounceNewFileToGroup(platform::OutputPort& status, const settings::SettingsInForce& s,
                            const std::string& name, std::uint16_t group);
bool AnnounceNewFileToNode(platform::OutputPort& status, const settings::SettingsInForce& s,
                           const std::string& name, std::uint16_t node);

}  // namespace commands
