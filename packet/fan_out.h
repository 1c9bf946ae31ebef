// Destinations from the node directory and the net-wide sends of batch mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packet/node_record.h"
#include "packet/spool.h"
#include "platform/output_port.h"
#include "settings/records.h"

namespace packet {

// Every record's node, in directory order; duplicates and our own node included.
std::vector<std::uint16_t> AllNodes(const std::vector<NodeRecord>& nodes);
// The nodes of the records whose group byte equals `group`, in directory order.
std::vector<std::uint16_t> GroupMembers(const std::vector<NodeRecord>& nodes, unsigned group);
// How many records carry `node`.
std::size_t CountNode(const std::vector<NodeRecord>& nodes, std::uint16_t node);
// The first record of `node`, or nullptr when the node is not in the network.
const NodeRecord* FindNode(const std::vector<NodeRecord>& nodes, std::uint16_t node);

// "@1, @7, @12." (empty for no nodes) and "@1 @7 ".
std::string ProgressToAll(std::span<const std::uint16_t> nodes);
std::string ProgressToGroup(std::span<const std::uint16_t> nodes);

// One packet to every node of the directory (read once): to_system 0, the destination list in
// directory order. The progress list is written to `progress` before the packet is appended
// with one write. `sent_to` receives the number of destinations. On failure nothing is
// appended and `error` says which file.
bool FanOutToAll(platform::OutputPort& progress, const std::string& network_dir,
                 const PacketAddress& address, std::span<const std::uint8_t> payload,
                 std::size_t& sent_to, std::string& error);

// The batch senders: encrypt with method 10 and send to every node, texts on `console`.
// BatchSendFile expects the caller to have checked that the file exists.
void BatchSendFile(platform::OutputPort& console, const settings::SettingsInForce& s,
                   const std::string& name);
void BatchSendBbsList(platform::OutputPort& console, const settings::SettingsInForce& s, int g);
void BatchSendConnect(platform::OutputPort& console, const settings::SettingsInForce& s, int g);

}  // namespace packet
