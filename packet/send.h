// The one way a packet reaches P99.NET, for every command of the menu and of batch mode, and
// the file-update send built on it. The two modes differ only in the port and in their voice:
// the status window's lines or the batch console's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "packet/node_record.h"
#include "packet/spool.h"
#include "platform/files.h"
#include "platform/output_port.h"
#include "settings/records.h"

namespace packet {

// status: "  <line>\n", the line on a fresh line of the status window.
// console: "\r\n<line>\r\n", between line ends of their own on the batch console.
enum class Voice { status, console };

// The error line "!! ERROR:  <what> !!" in the voice's frame; the failure is counted on the
// port and logged.
void ReportError(platform::OutputPort& out, Voice voice, std::string_view what);
// "<what> - nothing was sent" as an error line; `mid_line` (status voice only) ends the line
// that is open first.
void ReportNotSent(platform::OutputPort& out, Voice voice, std::string_view what, bool mid_line);

// Where a packet goes: the node numbers, the same in spool form, and the progress text.
struct DestinationList {
  std::vector<std::uint16_t> nodes;
  platform::Bytes encoded;
  std::string progress;
  int group = -1;  // the group whose members these are; -1 for the whole net
};

// False when the list names no node, said in the voice: a packet to nobody would go to
// to_system 0, which the network software delivers to our own BBS. An empty node directory is
// an error ("No systems in BBSDATA.NET"); an empty group is said as "no systems in group g".
bool HasDestinations(platform::OutputPort& out, Voice voice, const DestinationList& to,
                     bool mid_line = false);
// Every node of the directory ("@1, @7."), or the members of one group ("@1 @7 ").
DestinationList NetDestinations(const std::vector<NodeRecord>& directory);
// Every node of NodeNumbersOfDirectory, the same way.
DestinationList NetDestinations(std::vector<std::uint16_t> nodes);
DestinationList GroupDestinations(const std::vector<NodeRecord>& directory, unsigned group);

// The node directory read for a send; a failure is reported as not sent.
bool LoadNodeDirectory(platform::OutputPort& out, Voice voice, const std::string& network_dir,
                       std::vector<NodeRecord>& directory, bool mid_line);

// One packet: header values, destination list in spool form (empty for a packet to
// address.to_system alone), payload, and what the send log calls it (empty: the kind of packet
// and its addressee, from the header).
struct Outgoing {
  PacketAddress address;
  std::span<const std::uint8_t> destinations;
  std::span<const std::uint8_t> payload;
  std::string_view what = {};
  bool spool_checked = false;  // the caller has just had SpoolReady say yes
};

// What the send log calls a packet: `p.what`, or its kind and addressee ("SSM to @12").
std::string DescribePacket(const Outgoing& p);

// The only place a packet is appended to the spool. The packet is assembled whole first (one
// the header cannot describe is reported and refused, `mid_line` saying whether a line is
// open); then `sending` and `progress` are printed and the packet is appended with one write.
// True when it was appended; on failure the spool is as it was and the port says why. Either
// way the send log gets a line.
bool SendPacket(platform::OutputPort& out, Voice voice, const std::string& network_dir,
                const Outgoing& packet, std::string_view sending = {},
                std::string_view progress = {}, bool mid_line = false);

// Who a file update reaches.
struct Reach {
  bool whole_net = true;
  std::uint16_t group = 0;  // when not whole_net
};

// A file of the network directory, encrypted with the file-update method, in one packet to
// `reach`. `sending` comes before the progress list; `sent_label` names the file in the line
// that ends a send that went out. The console voice shows no encryption progress and names
// the file before the node directory is read. `ready`, when given, is the destination list
// read beforehand (a complete update reads the directory once for all its files). True when
// the packet was appended.
bool SendFileUpdate(platform::OutputPort& out, Voice voice, const settings::SettingsInForce& s,
                    const std::string& name, Reach reach, const std::string& sending,
                    const std::string& sent_label, const DestinationList* ready = nullptr);

}  // namespace packet
