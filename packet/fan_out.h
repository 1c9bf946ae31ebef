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

// Every node of the directory, made ready once for any number of net-wide sends.
struct AllNodesList {
  std::vector<std::uint16_t> nodes;  // directory order
  platform::Bytes encoded;           // the destination list in its spool form
  std::string progress;              // ProgressToAll(nodes)
};
AllNodesList MakeAllNodesList(const std::vector<NodeRecord>& nodes);
// Reads the node directory once (ReadNodeDirectory) into `out`.
bool LoadAllNodes(const std::string& network_dir, AllNodesList& out, std::string& error);

// One packet to every node: to_system 0, the destination list in directory order. The
// progress list goes to `progress` before the packet is appended with one write; on failure
// nothing is appended and `error` says which file.
bool FanOutToAll(platform::OutputPort& progress, const std::string& network_dir,
                 const AllNodesList& all, const PacketAddress& address,
                 std::span<const std::uint8_t> payload, std::string& error);
// The same, reading the node directory itself; `sent_to` receives the number of destinations.
bool FanOutToAll(platform::OutputPort& progress, const std::string& network_dir,
                 const PacketAddress& address, std::span<const std::uint8_t> payload,
                 std::size_t& sent_to, std::string& error);

// The batch senders: encrypt with method 10 and send to every node, texts on `console`.
// Encryption failures are shown on the console, its progress is not. BatchSendFile expects
// the caller to have checked that the file exists. `all`, when given, is the node directory
// read beforehand (the complete update reads it once for all its files); otherwise each send
// reads it.
void BatchSendFile(platform::OutputPort& console, const settings::SettingsInForce& s,
                   const std::string& name, const AllNodesList* all = nullptr);
void BatchSendBbsList(platform::OutputPort& console, const settings::SettingsInForce& s, int g,
                      const AllNodesList* all = nullptr);
void BatchSendConnect(platform::OutputPort& console, const settings::SettingsInForce& s, int g,
                      const AllNodesList* all = nullptr);

}  // namespace packet
