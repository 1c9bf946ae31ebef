#include "packet/spool.h"

#include <algorithm>

#include "packet/packet_header.h"

namespace packet {

std::string SpoolPath(const std::string& network_dir) {
  return network_dir + "\\P99.NET";
}

platform::Bytes EncodeDestinations(std::span<const std::uint16_t> destinations) {
  platform::Bytes b(2 * destinations.size());
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    b[2 * i] = static_cast<std::uint8_t>(destinations[i] & 0xFF);
    b[2 * i + 1] = static_cast<std::uint8_t>(destinations[i] >> 8);
  }
  return b;
}

bool AssemblePacket(const PacketAddress& a, std::span<const std::uint8_t> encoded_destinations,
                    std::span<const std::uint8_t> payload, platform::Bytes& out,
                    std::string& error) {
  // The header's fields cannot describe more; a packet that lies about its size would
  // corrupt every packet after it in the spool.
  if (payload.size() > kMaxPacketPayload) {
    error = "The payload of " + std::to_string(payload.size()) +
            " bytes is too big for one packet (at most 65535)";
    return false;
  }
  std::size_t count = encoded_destinations.size() / 2;
  if (count > kMaxDestinations || encoded_destinations.size() % 2 != 0) {
    error = "Too many destinations for one packet: " + std::to_string(count) + " (at most 65535)";
    return false;
  }
  PacketHeader h = BuildPacketHeader(a.to_system, a.to_user, a.from_system, a.main_type,
                                     a.minor_type, static_cast<std::uint16_t>(count),
                                     static_cast<std::uint16_t>(payload.size()), a.method);
  auto header = EncodePacketHeader(h);
  out.resize(kPacketHeaderSize + encoded_destinations.size() + payload.size());
  auto at = out.begin();
  at = std::copy(header.begin(), header.end(), at);
  at = std::copy(encoded_destinations.begin(), encoded_destinations.end(), at);
  std::copy(payload.begin(), payload.end(), at);
  return true;
}

bool AppendToSpool(const std::string& network_dir, std::span<const std::uint8_t> packet,
                   std::string& error) {
  return platform::AppendWhole(SpoolPath(network_dir), packet, error);
}

}  // namespace packet
