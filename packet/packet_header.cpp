/*
 * Makes packet headers and converts them to and from their byte form. BuildPacketHeader fills the
 * struct and stamps the time; EncodePacketHeader and DecodePacketHeader then mirror each other
 * field by field through one set of offsets, so a layout change must reach both.
 */
#include "packet/packet_header.h"

#include "platform/clock.h"
#include "platform/le_bytes.h"

namespace packet {
namespace {
constexpr std::size_t kToSystemOff = 0, kToUserOff = 2, kFromSystemOff = 4, kFromUserOff = 6;
constexpr std::size_t kMainTypeOff = 8, kMinorTypeOff = 10, kListLenOff = 12, kSentTimeOff = 14;
// The 32-bit fields lie at 14 and 18, not on multiples of 4, so the struct's own memory layout,
// padded on common platforms, cannot stand in for these bytes.
constexpr std::size_t kLengthOff = 18, kMethodOff = 22;
static_assert(kMethodOff + 2 == kPacketHeaderSize);
}  // namespace

PacketHeader BuildPacketHeader(std::uint16_t to_system, std::uint16_t to_user,
                               std::uint16_t from_system, std::uint16_t main_type,
                               std::uint16_t minor_type, std::uint16_t list_len,
                               std::uint16_t length, std::uint16_t method) {
  PacketHeader h;
  h.to_system = to_system;
  h.to_user = to_user;
  h.from_system = from_system;
  h.from_user = 1;
  h.main_type = main_type;
  h.minor_type = minor_type;
  h.list_len = list_len;
  h.sent_time = platform::CurrentNetTime();
  // Widened from 16 bits, so the high half is 0. A payload size must be checked before the call:
  // 65536 would arrive as 0.
  h.length = length;
  h.method = method;
  return h;
}

std::array<std::uint8_t, kPacketHeaderSize> EncodePacketHeader(const PacketHeader& h) {
  std::array<std::uint8_t, kPacketHeaderSize> b{};
  platform::PutU16(b, kToSystemOff, h.to_system);
  platform::PutU16(b, kToUserOff, h.to_user);
  platform::PutU16(b, kFromSystemOff, h.from_system);
  platform::PutU16(b, kFromUserOff, h.from_user);
  platform::PutU16(b, kMainTypeOff, h.main_type);
  platform::PutU16(b, kMinorTypeOff, h.minor_type);
  platform::PutU16(b, kListLenOff, h.list_len);
  platform::PutU32(b, kSentTimeOff, h.sent_time);
  platform::PutU32(b, kLengthOff, h.length);
  platform::PutU16(b, kMethodOff, h.method);
  return b;
}

PacketHeader DecodePacketHeader(std::span<const std::uint8_t> b) {
  PacketHeader h;
  h.to_system = platform::GetU16(b, kToSystemOff);
  h.to_user = platform::GetU16(b, kToUserOff);
  h.from_system = platform::GetU16(b, kFromSystemOff);
  h.from_user = platform::GetU16(b, kFromUserOff);
  h.main_type = platform::GetU16(b, kMainTypeOff);
  h.minor_type = platform::GetU16(b, kMinorTypeOff);
  h.list_len = platform::GetU16(b, kListLenOff);
  h.sent_time = platform::GetU32(b, kSentTimeOff);
  // Taken with all 32 bits and no check, so a decoded length can exceed what BuildPacketHeader can
  // produce.
  h.length = platform::GetU32(b, kLengthOff);
  h.method = platform::GetU16(b, kMethodOff);
  return h;
}

}  // namespace packet
