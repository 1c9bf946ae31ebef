#include "commands/send_support.h"

#include "packet/fan_out.h"
#include "packet/update_encryption.h"

namespace commands::detail {

void ReportNotSent(platform::OutputPort& status, const std::string& what, bool mid_line) {
  status.Printf("%s  !! ERROR:  %s - nothing was sent !!\n", mid_line ? "\n" : "", what.c_str());
}

bool LoadNodes(platform::OutputPort& status, const settings::SettingsInForce& s,
               std::vector<packet::NodeRecord>& nodes, bool mid_line) {
  std::string error;
  if (packet::ReadNodeDirectory(s.net.network_dir, nodes, error)) return true;
  ReportNotSent(status, error, mid_line);
  return false;
}

bool LoadPayloadFile(platform::OutputPort& status, const settings::SettingsInForce& s,
                     platform::Bytes& payload) {
  std::string error;
  if (packet::ReadPayloadFile(s.net.network_dir, payload, error)) return true;
  ReportNotSent(status, error, false);
  return false;
}

bool Assemble(platform::OutputPort& status, const packet::PacketAddress& address,
              std::span<const std::uint16_t> destinations, std::span<const std::uint8_t> payload,
              platform::Bytes& packet, bool mid_line) {
  std::string error;
  if (packet::AssemblePacket(address, destinations, payload, packet, error)) return true;
  ReportNotSent(status, error, mid_line);
  return false;
}

bool Append(platform::OutputPort& status, const settings::SettingsInForce& s,
            std::span<const std::uint8_t> packet) {
  std::string error;
  if (packet::AppendToSpool(s.net.network_dir, packet, error)) return true;
  ReportNotSent(status, error, true);
  return false;
}

std::size_t ReportMatches(platform::OutputPort& status,
                          const std::vector<packet::NodeRecord>& nodes, std::uint16_t node) {
  std::size_t found = packet::CountNode(nodes, node);
  for (std::size_t i = 0; i < found; ++i) status.Write("Found it!\n");
  return found;
}

platform::Bytes BytesOf(std::string_view text) {
  return platform::Bytes(text.begin(), text.end());
}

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
