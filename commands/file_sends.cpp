/*
 * Sends files of the network directory to the whole net, a group or one node, and words the
 * notices that follow. Net and group sends hand packet::SendFileUpdate a reach and let it do the
 * rest. A send to one node is put together here: look the node up, encrypt the file, then send one
 * packet. The notices are separate calls, so a caller can make them depend on the result of the
 * send.
 */
#include "commands/file_sends.h"

#include <vector>

#include "commands/pings_ssm.h"
#include "commands/send_support.h"
#include "packet/packet_types.h"
#include "packet/send.h"
#include "packet/update_encryption.h"
#include "platform/format.h"
#include "platform/send_log.h"

namespace commands {
namespace {

packet::Reach WholeNet() {
  return packet::Reach{};
}

// Group 0 stays a group of its own here; only WholeNet reaches every node.
packet::Reach Group(std::uint16_t group) {
  return packet::Reach{false, group};
}

// `group` only picks the file and `reach` only picks who gets it, which is what lets BBSLIST.3 go
// to group 3 or to the whole net. A file that is not there ends the send before any packet work.
bool SendNodeList(platform::OutputPort& status, const settings::SettingsInForce& s,
                  const char* kind, std::uint16_t group, packet::Reach reach) {
  std::string name = std::string(kind) + "." + std::to_string(group);
  if (!packet::NetFileExists(status, s.net.network_dir, name)) return false;
  return packet::SendFileUpdate(status, packet::Voice::status, s, name, reach,
                                "  Sending " + name + " To ", name);
}

}  // namespace

bool SendGroupBbsList(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t group) {
  return SendNodeList(status, s, "BBSLIST", group, Group(group));
}

bool SendGroupConnect(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t group) {
  return SendNodeList(status, s, "CONNECT", group, Group(group));
}

bool SendBbsListToNet(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t group) {
  return SendNodeList(status, s, "BBSLIST", group, WholeNet());
}

bool SendConnectToNet(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t group) {
  return SendNodeList(status, s, "CONNECT", group, WholeNet());
}

// Unlike the node lists, a named file is not checked for presence here.
bool SendFileToNet(platform::OutputPort& status, const settings::SettingsInForce& s,
                   const std::string& name) {
  return packet::SendFileUpdate(status, packet::Voice::status, s, name, WholeNet(),
                                "  Sending the file '" + name + "' to ", "'" + name + "'");
}

bool SendFileToGroup(platform::OutputPort& status, const settings::SettingsInForce& s,
                     const std::string& name, std::uint16_t group) {
  return packet::SendFileUpdate(status, packet::Voice::status, s, name, Group(group),
                                "  Sending the file '" + name + "' to ", "'" + name + "'");
}

// The node is looked up first, so an unlisted number costs no encryption and leaves no packet.
// Each failing step returns before the "Sent" line, which is printed only once the packet has gone
// out.
bool SendFileToNode(platform::OutputPort& status, const settings::SettingsInForce& s,
                    const std::string& name, std::uint16_t node) {
  status.Printf("  Searching for system @%u...", unsigned{node});
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, true)) return false;
  if (detail::ReportMatches(status, nodes, node) == 0) {
    status.Write("Couldn't find it!\n  Sorry, That Is An Invalid Node Number!!!\n");
    detail::NoteNotListed(status, node);
    return false;
  }
  platform::Bytes payload;
  if (!packet::EncryptUpdate(status, status, s, packet::kFileUpdateMethod, name, &payload)) {
    return false;
  }
  // The address itself names the one receiver, so the destination list given to Send below stays
  // empty.
  const packet::PacketAddress a = detail::OwnAddress(
      s, node, 1, packet::kFileMainType, packet::kFileMinorType, packet::kFileUpdateMethod);
  // Names the file and the node for this send, apart from the progress line shown on the console.
  const std::string what = platform::Format("file %s to @%u", name.c_str(), unsigned{node});
  if (!detail::Send(
          status, s, {a, {}, payload, what},
          platform::Format("  Sending the file '%s' to @%u.", name.c_str(), unsigned{node}))) {
    return false;
  }
  status.Printf("\n  Sent '%s' to @%u\n", name.c_str(), unsigned{node});
  return true;
}

std::string GotNewText(std::string_view name, std::string_view network_name) {
  return "Got New " + std::string(name) + " For " + std::string(network_name);
}

// The 0 is SendSsm's group for every node, matching the reach of SendFileToNet.
bool AnnounceNewFileToNet(platform::OutputPort& status, const settings::SettingsInForce& s,
                          const std::string& name) {
  return SendSsm(status, s, GotNewText(name, s.net.network_name), 0, s.net.node_number);
}

bool AnnounceNewFileToGroup(platform::OutputPort& status, const settings::SettingsInForce& s,
                            const std::string& name, std::uint16_t group) {
  // Not SendSsm: its group 0 means every node, and the notice goes where the file went.
  return SendSsmToGroup(status, s, GotNewText(name, s.net.network_name), group, s.net.node_number);
}

// The result tells only how the notice fared, not the file sent before it.
bool AnnounceNewFileToNode(platform::OutputPort& status, const settings::SettingsInForce& s,
                           const std::string& name, std::uint16_t node) {
  return SendSsmToNode(status, s, GotNewText(name, s.net.network_name), node);
}

}  // namespace commands
