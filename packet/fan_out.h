// Destinations from the node directory, their progress texts, and the sends of batch mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packet/node_record.h"
#include "packet/send.h"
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

// The batch senders: SendFileUpdate to every node in the console's voice and texts.
// BatchSendFile expects the caller to have checked that the file exists. `all`, when given, is
// the destination list made beforehand (NetDestinations); otherwise each send reads the node
// directory.
void BatchSendFile(platform::OutputPort& console, const settings::SettingsInForce& s,
                   const std::string& name, const DestinationList* all = nullptr);
void BatchSendBbsList(platform::OutputPort& console, const settings::SettingsInForce& s, int g,
                      const DestinationList* all = nullptr);
void BatchSendConnect(platform::OutputPort& console, const settings::SettingsInForce& s, int g,
                      const DestinationList* all = nullptr);

}  // namespace packet
