// P99.NET, the outgoing spool: whole packets appended, never a part of one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "packet/packet_header.h"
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

// The same packet as its three pieces in memory: the header is made in `header`, the other two
// are the caller's. Refused as AssemblePacket refuses.
using PacketPieces = std::array<platform::ByteSpan, 3>;
bool PacketInPieces(const PacketAddress& address,
                    std::span<const std::uint8_t> encoded_destinations,
                    std::span<const std::uint8_t> payload,
                    std::array<std::uint8_t, kPacketHeaderSize>& header, PacketPieces& out,
                    std::string& error);

// The destination list in its spool form.
platform::Bytes EncodeDestinations(std::span<const std::uint16_t> destinations);

// Why an append did not happen, for the sender's words and the menu's offer.
enum class SpoolRefusal {
  none,  // appended, or a write that failed (the spool is as it was)
  torn,  // the spool ends inside a packet: nothing is appended behind it
};

// Appends one packet, whole in memory in its pieces, with one writev (SendPacket's last step);
// on failure the spool is
// left as it was and `error` names the file. Under the spool's lock, before the write, the
// spool is checked to end on a packet boundary (its headers walked, once a run and again only
// when it changed since our last look): a packet behind a torn tail could never be read, nor
// any after it. A torn spool is refused with "P99.NET ends inside a packet at offset N: nothing
// was sent" in `error`, N being where the torn packet begins. `appended`, when given, is called
// once the packet is in, before a termination signal that came meanwhile acts.
bool AppendToSpool(const std::string& network_dir, const PacketPieces& packet, std::string& error,
                   SpoolRefusal* refusal = nullptr, std::function<void()> appended = {});

// The same check without appending, for a sender that is about to print its progress: true when
// the spool is missing or ends on a packet boundary; false with the message (or why it could not
// be read) otherwise.
bool SpoolReady(const std::string& network_dir, std::string& error,
                SpoolRefusal* refusal = nullptr);

// The torn spool a send of this run refused last, taken once (the menu offers to cut it off).
struct TornSpool {
  std::string network_dir;
  std::uint64_t boundary = 0;  // where the torn packet begins
};
bool TakeTornSpool(TornSpool& out);

// "<network_dir>\P99.BAD": where a torn tail goes when it is cut off.
std::string BadSpoolPath(const std::string& network_dir);

// A torn tail moves through a buffer of this many bytes: after a bad header it is the rest of
// the spool, however large that is.
inline constexpr std::size_t kCutPiece = std::size_t{1} << 20;

// Under the spool's lock: the bytes after the last whole packet are appended to P99.BAD beside
// the spool (created when missing, never through a symlink, flushed) and only then cut off
// P99.NET. `cut` is how many bytes moved and `at` where they began; a spool that is whole
// moves nothing and gives true with cut 0. When the copy fails, P99.BAD is as it was (a file
// the copy created is removed again) and P99.NET is not touched.
bool CutTornTail(const std::string& network_dir, std::uint64_t& cut, std::uint64_t& at,
                 std::string& error);

}  // namespace packet
