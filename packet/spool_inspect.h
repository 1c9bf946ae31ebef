// Reading P99.NET without changing it: walking its packets header by header, and describing each
// packet in words for `korvex --inspect`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "packet/node_record.h"
#include "packet/packet_header.h"
#include "packet/update_decryption.h"
#include "platform/output_port.h"
#include "settings/records.h"

namespace packet {

// Where a walk of the spool stopped.
enum class SpoolFault {
  none,              // ended on a packet boundary at the end of the file
  torn_header,       // fewer than 24 bytes left for a header
  list_past_end,     // the destination list does not fit in what is left
  payload_past_end,  // the payload runs past the end
  length_high_bits,  // a length no sender writes (its high 16 bits set)
};
struct SpoolWalkEnd {
  SpoolFault fault = SpoolFault::none;
  std::uint64_t file_size = 0;
  std::uint64_t boundary = 0;  // end of the last whole packet: where a bad packet starts
  std::uint64_t packets = 0;   // whole packets before it
  std::string message;         // the fault in words, naming its offset
};

struct SpoolPacketAt {
  std::uint64_t offset = 0;
  PacketHeader header;
  std::uint64_t list_offset() const { return offset + kPacketHeaderSize; }
  std::uint64_t payload_offset() const { return list_offset() + 2u * header.list_len; }
  std::uint64_t end() const { return payload_offset() + header.length; }
};

// Reads exactly out.size() bytes at an offset; false on a read error or a short read.
using SpoolReader = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;
// Called for every whole packet in order; returning false stops the walk (end.fault stays none).
using SpoolVisitor = std::function<bool(const SpoolPacketAt&)>;

// Walks a spool of `size` bytes reading only the 24 header bytes of each packet. False when a
// read fails (`error` says so); a malformed spool is a successful walk with end.fault set.
bool WalkSpool(std::uint64_t size, const SpoolReader& read, const SpoolVisitor& visit,
               SpoolWalkEnd& end, std::string& error);
// The same over an open file, with pread: its position is not moved.
bool WalkSpoolFd(int fd, const SpoolVisitor& visit, SpoolWalkEnd& end, std::string& error);
// A reader over bytes in memory.
SpoolReader BytesReader(std::span<const std::uint8_t> bytes);
// A reader over an open file, with pread: its position is not moved.
SpoolReader FdReader(int fd);

// What the descriptions may know of the network: the passwords, the node directory.
struct InspectContext {
  const settings::MethodPasswords* passwords = nullptr;  // none: envelopes are not opened
  std::vector<NodeRecord> nodes;                         // empty: destinations are only counted
  std::string list_source;                               // what to call the directory in texts
};

struct EnvelopeCheck {
  bool present = false;  // the packet carries an update envelope
  bool checked = false;  // passwords were at hand
  OpenedUpdate opened;
};

struct InspectedPacket {
  SpoolPacketAt at;
  std::vector<std::uint16_t> destinations;
  std::string description;
  EnvelopeCheck envelope;
};

// The description in words and the envelope check of one packet.
InspectedPacket DescribePacket(const SpoolPacketAt& at, std::vector<std::uint16_t> destinations,
                               std::span<const std::uint8_t> payload, const InspectContext& ctx);

// One line of text (and with `verbose` a second with the destinations), or one JSON object.
std::string FormatPacketText(const InspectedPacket& p, bool verbose);
std::string FormatPacketJson(const InspectedPacket& p);

// A JSON string literal of code page 437 text.
std::string JsonString(std::string_view cp437_text);

struct InspectOptions {
  bool verbose = false;
  bool json = false;
  bool missing_is_empty = false;  // the network's own spool: absent means nothing is waiting
};

// `korvex --inspect`: every packet of the spool at `dos_path`, then a summary; an append in
// progress (its lock held) is waited for a few seconds at most. 0 well-formed,
// 1 malformed, 2 the file cannot be read.
int InspectSpool(const std::string& dos_path, const InspectContext& ctx, const InspectOptions& opt,
                 platform::OutputPort& out, platform::OutputPort& errors);

}  // namespace packet
