/*
 * Thin helpers shared by the commands that send packets. LoadNodes and Send pass on to the packet
 * code with the status voice and the network directory of the settings in force filled in. The
 * lookup helpers treat node 0 alike, as a number that names no system, and OwnAddress fills in our
 * node as sender.
 */
#include "commands/send_support.h"

#include "packet/fan_out.h"
#include "platform/format.h"
#include "platform/send_log.h"

namespace commands::detail {

bool LoadNodes(platform::OutputPort& status, const settings::SettingsInForce& s,
               std::vector<packet::NodeRecord>& nodes, bool mid_line) {
  return packet::LoadNodeDirectory(status, packet::Voice::status, s.net.network_dir, nodes,
                                   mid_line);
}

bool Send(platform::OutputPort& status, const settings::SettingsInForce& s,
          const packet::Outgoing& packet, std::string_view sending, std::string_view progress,
          bool mid_line) {
  return packet::SendPacket(status, packet::Voice::status, s.net.network_dir, packet, sending,
                            progress, mid_line);
}

std::size_t ListedTimes(const std::vector<packet::NodeRecord>& nodes, std::uint16_t node) {
  // Zero is answered without a search, so a directory record numbered 0 could not make it count as
  // listed.
  return node == 0 ? 0 : packet::CountNode(nodes, node);
}

std::size_t ReportMatches(platform::OutputPort& status,
                          const std::vector<packet::NodeRecord>& nodes, std::uint16_t node) {
  std::size_t found = ListedTimes(nodes, node);
  // One line for each matching record, so a duplicate entry in the directory shows up; with no
  // match nothing is written and the caller finishes the line.
  for (std::size_t i = 0; i < found; ++i) status.Write("Found it!\n");
  return found;
}

void NoteNotListed(platform::OutputPort& status, std::uint16_t node) {
  platform::NoteFailure(
      status, node == 0 ? std::string("@0 names no system")
                        : platform::Format("@%u is not in the node directory", unsigned{node}));
}

platform::Bytes BytesOf(std::string_view text) {
  return platform::Bytes(text.begin(), text.end());
}

// The five numbers have the same type, so the compiler does not notice two that are swapped:
// system, user, main type, minor type, method. Fields not set here keep the defaults of
// PacketAddress.
packet::PacketAddress OwnAddress(const settings::SettingsInForce& s, std::uint16_t to_system,
                                 std::uint16_t to_user, std::uint16_t main_type,
                                 std::uint16_t minor_type, std::uint16_t method) {
  packet::PacketAddress a;
  a.to_system = to_system;
  a.to_user = to_user;
  a.from_system = s.net.node_number;
  a.main_type = main_type;
  a.minor_type = minor_type;
  a.method = method;
  return a;
}

}  // namespace commands::detail
