/*
 * Pings and short system messages are built here as packets and handed to detail::Send. Each send
 * reads the node directory first, then either looks up one node or builds a destination list, and
 * stops with false at the first step that fails. The two group-capable SSM calls share
 * SendSsmPacket, which picks destinations and minor type together. Status lines are written in
 * pieces, so the flag given to the helpers tells whether a line is still open.
 */
#include "commands/pings_ssm.h"

#include <vector>

#include "commands/send_support.h"
#include "packet/fan_out.h"
#include "packet/packet_types.h"
#include "platform/format.h"
#include "platform/send_log.h"

namespace commands {
namespace {

using packet::kGroupSsmMinorType;
using packet::kPingMainType;
using packet::kSsmMainType;
using packet::kSsmMinorType;

constexpr std::uint8_t kPingByte = '!';

enum class Reach { all, group };

// The common path of SendSsm and SendSsmToGroup. `reach`, not the group number, decides between
// network and group, so group 0 can be addressed as a group of its own; with Reach::all, `group`
// is ignored.
bool SendSsmPacket(platform::OutputPort& status, const settings::SettingsInForce& s,
                   const std::string& text, Reach reach, std::uint16_t group,
                   std::uint16_t source_node) {
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, false)) return false;
  const packet::DestinationList to = reach == Reach::all ? packet::NetDestinations(nodes)
                                                         : packet::GroupDestinations(nodes, group);
  // The system number is 0 because the receivers travel in the encoded destination list. The minor
  // type must follow the same `reach` test as the list above, or a group message would go out
  // marked as a network one.
  packet::PacketAddress a = detail::OwnAddress(
      s, 0, 1, kSsmMainType, reach == Reach::all ? kSsmMinorType : kGroupSsmMinorType, 0);
  // OwnAddress filled in our own node; the caller's source node replaces it before the packet is
  // sent.
  a.from_system = source_node;
  // An empty list, such as a group with no members, ends here before a packet is made.
  if (!packet::HasDestinations(status, packet::Voice::status, to)) return false;
  const platform::Bytes payload = detail::BytesOf(text);
  // The log names the group: its members alone do not say which one it was.
  const std::string what = reach == Reach::all
                               ? std::string()
                               : platform::Format("group SSM to group %u", unsigned{group});
  if (!detail::Send(status, s, {a, to.encoded, payload, what}, "  Sending SSM to ", to.progress)) {
    return false;
  }
  status.Printf("\n  Sent SSM to %zu Systems\n", to.nodes.size());
  return true;
}

}  // namespace

bool PingNode(platform::OutputPort& status, const settings::SettingsInForce& s,
              std::uint16_t node) {
  status.Printf("  Searching for system @%u...", unsigned{node});
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, true)) return false;
  // A node listed twice prints "Found it!" twice but still gets one ping. Node 0 counts as not
  // found.
  if (detail::ReportMatches(status, nodes, node) == 0) {
    status.Write("Couldn't find it!\n  Sorry, that is an invalid node number!\n");
    detail::NoteNotListed(status, node);
    return false;
  }
  const std::uint8_t ping[1] = {kPingByte};
  // The mid-line flag is left out here, unlike in the directory read above: "Found it!" has
  // already ended the open line.
  if (!detail::Send(status, s, {detail::OwnAddress(s, node, 1, kPingMainType, 0, 0), {}, ping},
                    platform::Format("  Sending ping to @%u...", unsigned{node}))) {
    return false;
  }
  status.Write("Sent\n");
  return true;
}

bool PingNet(platform::OutputPort& status, const settings::SettingsInForce& s) {
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, false)) return false;
  const packet::DestinationList to = packet::NetDestinations(nodes);
  if (!packet::HasDestinations(status, packet::Voice::status, to)) return false;
  const std::uint8_t ping[1] = {kPingByte};
  // `to` supplies both the encoded list for the packet and the progress text for the screen, so
  // the two come from the same directory read.
  if (!detail::Send(status, s, {detail::OwnAddress(s, 0, 1, kPingMainType, 0, 0), to.encoded, ping},
                    "  Sending Ping to ", to.progress)) {
    return false;
  }
  status.Printf("\n  Sent Ping to %zu Systems\n", to.nodes.size());
  return true;
}

bool WriteSubsInf(platform::OutputPort& status, const settings::SettingsInForce& s) {
  static constexpr std::uint8_t kEmptyLine[2] = {'\r', '\n'};
  std::string error;
  // The file name is joined on directly, so network_dir has to end with a path separator.
  if (platform::WriteWholeFile(s.net.network_dir + "SUBS.INF", kEmptyLine, error)) return true;
  packet::ReportError(status, packet::Voice::status, error);
  return false;
}

bool PingEntireNet(platform::OutputPort& status, const settings::SettingsInForce& s) {
  // The && keeps the order: a failed ping leaves SUBS.INF as it was. False can also mean that the
  // ping went out and the file could not be written.
  return PingNet(status, s) && WriteSubsInf(status, s);
}

bool SendSsm(platform::OutputPort& status, const settings::SettingsInForce& s,
             const std::string& text, std::uint16_t group, std::uint16_t source_node) {
  // Group 0 is turned into the whole network here; a caller that means the members of group 0 must
  // use SendSsmToGroup.
  return SendSsmPacket(status, s, text, group == 0 ? Reach::all : Reach::group, group, source_node);
}

bool SendSsmToGroup(platform::OutputPort& status, const settings::SettingsInForce& s,
                    const std::string& text, std::uint16_t group, std::uint16_t source_node) {
  return SendSsmPacket(status, s, text, Reach::group, group, source_node);
}

bool SendSsmToNode(platform::OutputPort& status, const settings::SettingsInForce& s,
                   const std::string& text, std::uint16_t node) {
  // No line end is written yet: "...done!" completes this line after a successful send, which is
  // why the directory read and the send are both told that they start mid-line.
  status.Printf("  Sending SSM to @%u", unsigned{node});
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, true)) return false;
  // An unlisted node sends nothing and adds nothing to the line.
  if (detail::ListedTimes(nodes, node) == 0) return false;
  const platform::Bytes payload = detail::BytesOf(text);
  // The sending and progress texts are empty because the line above already names the node.
  if (!detail::Send(status, s,
                    {detail::OwnAddress(s, node, 1, kSsmMainType, kSsmMinorType, 0), {}, payload},
                    {}, {}, true)) {
    return false;
  }
  status.Write("...done!\n");
  return true;
}

std::string NetworkSsmText(std::string_view typed) {
  // The literals are split after each \x03 because the digit that follows is a hex digit too and
  // would be drawn into the escape. "hi" travels as byte 3, "4[Network SSM]:", byte 3, "2  hi".
  return "\x03"
         "4[Network SSM]:\x03"
         "2  " +
         std::string(typed);
}

std::string GroupSsmText(std::string_view typed) {
  return "\x03"
         "4[Group SSM]:\x03"
         "5  " +
         std::string(typed);
}

}  // namespace commands
