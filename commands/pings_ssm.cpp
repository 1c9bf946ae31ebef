#include "commands/pings_ssm.h"

#include <vector>

#include "commands/send_support.h"
#include "packet/fan_out.h"

namespace commands {
namespace {

constexpr std::uint16_t kPingMainType = 20;
constexpr std::uint16_t kSsmMainType = 15;
constexpr std::uint16_t kSsmMinorType = 99;
constexpr std::uint16_t kGroupSsmMinorType = 1000;
constexpr std::uint8_t kPingByte = '!';

enum class Reach { all, group };

bool SendSsmPacket(platform::OutputPort& status, const settings::SettingsInForce& s,
                   const std::string& text, Reach reach, std::uint16_t group,
                   std::uint16_t source_node) {
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, false)) return false;
  std::vector<std::uint16_t> destinations =
      reach == Reach::all ? packet::AllNodes(nodes) : packet::GroupMembers(nodes, group);
  packet::PacketAddress a = detail::OwnAddress(
      s, 0, 1, kSsmMainType, reach == Reach::all ? kSsmMinorType : kGroupSsmMinorType, 0);
  a.from_system = source_node;
  platform::Bytes packet;
  if (!detail::Assemble(status, a, destinations, detail::BytesOf(text), packet)) return false;
  status.Write("  Sending SSM to ");
  status.Write(reach == Reach::all ? packet::ProgressToAll(destinations)
                                   : packet::ProgressToGroup(destinations));
  if (!detail::Append(status, s, packet)) return false;
  status.Printf("\n  Sent SSM to %zu Systems\n", destinations.size());
  return true;
}

}  // namespace

bool PingNode(platform::OutputPort& status, const settings::SettingsInForce& s,
              std::uint16_t node) {
  status.Printf("  Searching for system @%u...", unsigned{node});
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, true)) return false;
  if (detail::ReportMatches(status, nodes, node) == 0) {
    status.Write("Couldn't find it!\n  Sorry, that is an invalid node number!\n");
    return false;
  }
  const std::uint8_t ping[1] = {kPingByte};
  platform::Bytes packet;
  if (!detail::Assemble(status, detail::OwnAddress(s, node, 1, kPingMainType, 0, 0), {}, ping,
                        packet)) {
    return false;
  }
  status.Printf("  Sending ping to @%u...", unsigned{node});
  if (!detail::Append(status, s, packet)) return false;
  status.Write("Sent\n");
  return true;
}

bool PingNet(platform::OutputPort& status, const settings::SettingsInForce& s) {
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, false)) return false;
  std::vector<std::uint16_t> destinations = packet::AllNodes(nodes);
  const std::uint8_t ping[1] = {kPingByte};
  platform::Bytes packet;
  if (!detail::Assemble(status, detail::OwnAddress(s, 0, 1, kPingMainType, 0, 0), destinations,
                        ping, packet)) {
    return false;
  }
  status.Write("  Sending Ping to ");
  status.Write(packet::ProgressToAll(destinations));
  if (!detail::Append(status, s, packet)) return false;
  status.Printf("\n  Sent Ping to %zu Systems\n", destinations.size());
  return true;
}

bool WriteSubsInf(platform::OutputPort& status, const settings::SettingsInForce& s) {
  static constexpr std::uint8_t kEmptyLine[2] = {'\r', '\n'};
  std::string error;
  if (platform::WriteWholeFile(s.net.network_dir + "SUBS.INF", kEmptyLine, error)) return true;
  status.Printf("  !! ERROR:  %s !!\n", error.c_str());
  return false;
}

bool PingEntireNet(platform::OutputPort& status, const settings::SettingsInForce& s) {
  return PingNet(status, s) && WriteSubsInf(status, s);
}

bool SendSsm(platform::OutputPort& status, const settings::SettingsInForce& s,
             const std::string& text, std::uint16_t group, std::uint16_t source_node) {
  return SendSsmPacket(status, s, text, group == 0 ? Reach::all : Reach::group, group, source_node);
}

bool SendSsmToGroup(platform::OutputPort& status, const settings::SettingsInForce& s,
                    const std::string& text, std::uint16_t group, std::uint16_t source_node) {
  return SendSsmPacket(status, s, text, Reach::group, group, source_node);
}

bool SendSsmToNode(platform::OutputPort& status, const settings::SettingsInForce& s,
                   const std::string& text, std::uint16_t node) {
  status.Printf("  Sending SSM to @%u", unsigned{node});
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, true)) return false;
  // An unlisted node sends nothing and adds nothing to the line.
  if (packet::CountNode(nodes, node) == 0) return false;
  platform::Bytes packet;
  if (!detail::Assemble(status, detail::OwnAddress(s, node, 1, kSsmMainType, kSsmMinorType, 0), {},
                        detail::BytesOf(text), packet, true)) {
    return false;
  }
  if (!detail::Append(status, s, packet)) return false;
  status.Write("...done!\n");
  return true;
}

std::string NetworkSsmText(std::string_view typed) {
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
