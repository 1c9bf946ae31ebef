// What the sending commands share beyond packet::SendPacket: the node directory read once,
// the node lookup's texts, and the header values of our own packets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "packet/node_record.h"
#include "packet/send.h"
#include "platform/files.h"
#include "platform/output_port.h"
#include "settings/records.h"

namespace commands::detail {

// The node directory, read once; a failure is reported and nothing is to be sent.
bool LoadNodes(platform::OutputPort& status, const settings::SettingsInForce& s,
               std::vector<packet::NodeRecord>& nodes, bool mid_line);

// packet::SendPacket in the status window's voice.
bool Send(platform::OutputPort& status, const settings::SettingsInForce& s,
          const packet::Outgoing& packet, std::string_view sending = {},
          std::string_view progress = {}, bool mid_line = false);

// How many records carry `node` (duplicates included). None for node 0, whatever the directory
// holds: a packet to system 0 without a list comes to our own BBS.
std::size_t ListedTimes(const std::vector<packet::NodeRecord>& nodes, std::uint16_t node);

// Prints "Found it!\n" for every record of `node` (ListedTimes); how many there were.
std::size_t ReportMatches(platform::OutputPort& status,
                          const std::vector<packet::NodeRecord>& nodes, std::uint16_t node);

// The send log's line for a node that ListedTimes does not find.
void NoteNotListed(platform::OutputPort& status, std::uint16_t node);

platform::Bytes BytesOf(std::string_view text);

// Header values with our own node as sender and plain payload; callers set the rest.
packet::PacketAddress OwnAddress(const settings::SettingsInForce& s, std::uint16_t to_system,
                                 std::uint16_t to_user, std::uint16_t main_type,
                                 std::uint16_t minor_type, std::uint16_t method);

}  // namespace commands::detail
