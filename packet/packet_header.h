// The 24-byte header in front of every network packet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace packet {

inline constexpr std::size_t kPacketHeaderSize = 24;

struct PacketHeader {
  std::uint16_t to_system = 0;    // 0: destination node; 0 when a destination list follows
  std::uint16_t to_user = 0;      // 2
  std::uint16_t from_system = 0;  // 4: as a rule our own node
  std::uint16_t from_user = 1;    // 6: always 1
  std::uint16_t main_type = 0;    // 8
  std::uint16_t minor_type = 0;   // 10
  std::uint16_t list_len = 0;     // 12: destination node numbers after the header
  std::uint32_t sent_time = 0;    // 14: seconds since 1970 UTC
  std::uint32_t length = 0;       // 18: payload bytes after the list; high 16 bits always 0
  std::uint16_t method = 0;       // 22: encryption method of the payload, 0 for plain
};

// A header stamped with the current time; from_user is 1 and length carries `length` in its
// low 16 bits only.
PacketHeader BuildPacketHeader(std::uint16_t to_system, std::uint16_t to_user,
                               std::uint16_t from_system, std::uint16_t main_type,
                               std::uint16_t minor_type, std::uint16_t list_len,
                               std::uint16_t length, std::uint16_t method);

std::array<std::uint8_t, kPacketHeaderSize> EncodePacketHeader(const PacketHeader& h);
PacketHeader DecodePacketHeader(std::span<const std::uint8_t> bytes);  // bytes.size() >= 24

}  // namespace packet
