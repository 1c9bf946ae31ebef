#include "commands/file_sends.h"

#include <vector>

#include "commands/pings_ssm.h"
#include "commands/send_support.h"
#include "packet/fan_out.h"
#include "packet/update_encryption.h"

namespace commands {
namespace {

constexpr std::uint16_t kFileMainType = 9;
constexpr std::uint16_t kFileMinorType = 99;

enum class Reach { all, group };

packet::PacketAddress FileAddress(const settings::SettingsInForce& s, std::uint16_t to_system) {
  return detail::OwnAddress(s, to_system, 1, kFileMainType, kFileMinorType,
                            packet::kFileUpdateMethod);
}

// Encrypt, then one packet to every node or to a group. `sending` and `sent_label` are the
// texts around the progress list.
bool EncryptAndSend(platform::OutputPort& status, const settings::SettingsInForce& s,
                    const std::string& name, Reach reach, std::uint16_t group,
                    const std::string& sending, const std::string& sent_label) {
  if (!packet::EncryptUpdate(status, s, packet::kFileUpdateMethod, name)) return false;
  platform::Bytes payload;
  if (!detail::LoadPayloadFile(status, s, payload)) return false;
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, false)) return false;
  std::vector<std::uint16_t> destinations =
      reach == Reach::all ? packet::AllNodes(nodes) : packet::GroupMembers(nodes, group);
  platform::Bytes packet;
  if (!detail::Assemble(status, FileAddress(s, 0), destinations, payload, packet)) return false;

  status.Write(sending);
  status.Write(reach == Reach::all ? packet::ProgressToAll(destinations)
                                   : packet::ProgressToGroup(destinations));
  if (!detail::Append(status, s, packet)) return false;
  status.Printf("\n  Sent %s to %zu Systems\n", sent_label.c_str(), destinations.size());
  return true;
}

bool SendNodeList(platform::OutputPort& status, const settings::SettingsInForce& s,
                  const char* kind, std::uint16_t group, Reach reach) {
  std::string name = std::string(kind) + "." + std::to_string(group);
  if (!packet::NetFileExists(status, s.net.network_dir, name)) return false;
  return EncryptAndSend(status, s, name, reach, group, "  Sending " + name + " To ", name);
}

}  // namespace

bool SendGroupBbsList(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t group) {
  return SendNodeList(status, s, "BBSLIST", group, Reach::group);
}

bool SendGroupConnect(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t group) {
  return SendNodeList(status, s, "CONNECT", group, Reach::group);
}

bool SendBbsListToNet(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t group) {
  return SendNodeList(status, s, "BBSLIST", group, Reach::all);
}

bool SendConnectToNet(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t group) {
  return SendNodeList(status, s, "CONNECT", group, Reach::all);
}

bool SendFileToNet(platform::OutputPort& status, const settings::SettingsInForce& s,
                   const std::string& name) {
  return EncryptAndSend(status, s, name, Reach::all, 0, "  Sending the file '" + name + "' to ",
                        "'" + name + "'");
}

bool SendFileToGroup(platform::OutputPort& status, const settings::SettingsInForce& s,
                     const std::string& name, std::uint16_t group) {
  return EncryptAndSend(status, s, name, Reach::group, group,
                        "  Sending the file '" + name + "' to ", "'" + name + "'");
}

bool SendFileToNode(platform::OutputPort& status, const settings::SettingsInForce& s,
                    const std::string& name, std::uint16_t node) {
  status.Printf("  Searching for system @%u...", unsigned{node});
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, true)) return false;
  if (detail::ReportMatches(status, nodes, node) == 0) {
    status.Write("Couldn't find it!\n  Sorry, That Is An Invalid Node Number!!!\n");
    return false;
  }
  if (!packet::EncryptUpdate(status, s, packet::kFileUpdateMethod, name)) return false;
  platform::Bytes payload;
  if (!detail::LoadPayloadFile(status, s, payload)) return false;
  platform::Bytes packet;
  if (!detail::Assemble(status, FileAddress(s, node), {}, payload, packet)) return false;
  status.Printf("  Sending the file '%s' to @%u.", name.c_str(), unsigned{node});
  if (!detail::Append(status, s, packet)) return false;
  status.Printf("\n  Sent '%s' to @%u\n", name.c_str(), unsigned{node});
  return true;
}

std::string GotNewText(std::string_view name, std::string_view network_name) {
  return "Got New " + std::string(name) + " For " + std::string(network_name);
}

bool AnnounceNewFileToNet(platform::OutputPort& status, const settings::SettingsInForce& s,
                          const std::string& name) {
  return SendSsm(status, s, GotNewText(name, s.net.network_name), 0, s.net.node_number);
}

bool AnnounceNewFileToGroup(platform::OutputPort& status, const settings::SettingsInForce& s,
                            const std::string& name, std::uint16_t group) {
  // Not SendSsm: its group 0 means every node, and the notice goes where the file went.
  return SendSsmToGroup(status, s, GotNewText(name, s.net.network_name), group, s.net.node_number);
}

bool AnnounceNewFileToNode(platform::OutputPort& status, const settings::SettingsInForce& s,
                           const std::string& name, std::uint16_t node) {
  return SendSsmToNode(status, s, GotNewText(name, s.net.network_name), node);
}

}  // namespace commands
