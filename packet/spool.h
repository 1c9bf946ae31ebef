// P99.NET, the outgoing spool: whole packets appended, never a part of one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/files.h"

namespace packet {

// Header values a sender chooses; list_len, length, from_user and sent_time are filled in.
struct PacketAddress {
  std::uint16_t to_system = 0;
  std::uint16_t to_user = 0;
  std::uint16_t from_system = 0;
  std::uint16_t main_type = 0;
  std::uint16_t minor_type = 0;
  std::uint16_t method = 0;
};

inline constexpr std::size_t kMaxPacketPayload = 65535;
inline constexpr std::size_t kMaxDestinations = 65535;

// "<network_dir>\\P99.NET".
std::string SpoolPath(const std::string& network_dir);

// The whole packet in `out`: header (stamped now), destination list in its spool form (2 bytes
// a node, low byte first; EncodeDestinations), payload. A payload over 65535 bytes or more than
// 65535 destinations cannot be described by the header and is refused with a message in
// `error`. Senders go through SendPacket (packet/send.h), which appends what this assembles.
bool AssemblePacket(const PacketAddress& address,
                    std::span<const std::uint8_t> encoded_destinations,
                    std::span<const std::uint8_t> payload, platform::Bytes& out,
                    std::string& error);

// The destination list in its spool form.
platform::Bytes EncodeDestinations(std::span<const std::uint16_t> destinations);

// Appends one assembled packet with one write (SendPacket's last step); on failure the spool is
// left as it was and `error` names the file.
bool AppendToSpool(const std::string& network_dir, std::span<const std::uint8_t> packet,
                   std::string& error);

}  // namespace packet
