/*
 * Converts between the node directory's fixed-size records and NodeRecord, and reads that
 * directory from disk. Two paths lead from the file to its node numbers: ReadNodeDirectory loads
 * it whole and decodes the fields, while ReadNodeNumbers picks two bytes out of each record as the
 * pieces arrive. Both step from offset 0 by the record size and use the same offsets.
 */
#include "packet/node_record.h"

#include "platform/files.h"
#include "platform/le_bytes.h"

namespace packet {
namespace {
constexpr std::size_t kNodeOff = 0, kPhoneOff = 2, kPhoneLen = 13, kNameOff = 15, kNameLen = 40;
constexpr std::size_t kGroupOff = 55, kSpeedOff = 56, kFlagsOff = 58, kUnusedOff = 60;
// Bytes 60 to 67 have no field in NodeRecord; the sum ties the offsets to the record size.
static_assert(kUnusedOff + 8 == kNodeRecordSize);
}  // namespace

NodeRecord DecodeNodeRecord(std::span<const std::uint8_t> b) {
  NodeRecord r;
  r.node_number = platform::GetU16(b, kNodeOff);
  r.phone = platform::GetText(b, kPhoneOff, kPhoneLen);
  r.name = platform::GetText(b, kNameOff, kNameLen);
  r.group = b[kGroupOff];
  // Sixteen bits cannot hold 115200, which wraps to 115200 - 65536 = 49664.
  r.speed = platform::GetU16(b, kSpeedOff);
  r.flags = platform::GetU16(b, kFlagsOff);
  return r;
}

std::array<std::uint8_t, kNodeRecordSize> EncodeNodeRecord(const NodeRecord& r) {
  // Zeroed first, so the unused bytes are written as 0 whatever a decoded record had there.
  std::array<std::uint8_t, kNodeRecordSize> b{};
  platform::PutU16(b, kNodeOff, r.node_number);
  platform::PutText(b, kPhoneOff, kPhoneLen, r.phone);
  platform::PutText(b, kNameOff, kNameLen, r.name);
  b[kGroupOff] = r.group;
  platform::PutU16(b, kSpeedOff, r.speed);
  platform::PutU16(b, kFlagsOff, r.flags);
  return b;
}

std::vector<NodeRecord> DecodeNodeDirectory(std::span<const std::uint8_t> bytes) {
  std::vector<NodeRecord> nodes;
  nodes.reserve(bytes.size() / kNodeRecordSize);
  // Adding to `off` keeps the unsigned test right for input shorter than a record. Of 150 bytes,
  // the records at 0 and 68 are taken and the last 14 bytes left.
  for (std::size_t off = 0; off + kNodeRecordSize <= bytes.size(); off += kNodeRecordSize) {
    nodes.push_back(DecodeNodeRecord(bytes.subspan(off, kNodeRecordSize)));
  }
  return nodes;
}

std::vector<std::uint16_t> NodeNumbersOfDirectory(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint16_t> numbers;
  numbers.reserve(bytes.size() / kNodeRecordSize);
  for (std::size_t off = 0; off + kNodeRecordSize <= bytes.size(); off += kNodeRecordSize) {
    numbers.push_back(platform::GetU16(bytes, off + kNodeOff));
  }
  return numbers;
}

bool ReadNodeDirectoryBytes(const std::string& network_dir, platform::Bytes& bytes,
                            std::string& error) {
  return platform::ReadWholeFileAtMost(network_dir + "BBSDATA.NET", kMaxNodeDirectorySize, bytes,
                                       error);
}

bool ReadNodeNumbers(const std::string& network_dir, std::vector<std::uint16_t>& numbers,
                     std::string& error) {
  // A record at a time through a small buffer: of a large directory only two bytes in 68 are
  // kept. Pieces are whole records but the last, whose partial record counts for nothing.
  constexpr std::size_t kPiece = kNodeRecordSize * 960;
  numbers.clear();
  bool ok = platform::ReadInPieces(
      network_dir + "BBSDATA.NET", kPiece, kMaxNodeDirectorySize,
      [&numbers](std::span<const std::uint8_t> piece) {
        for (std::size_t off = 0; off + kNodeRecordSize <= piece.size(); off += kNodeRecordSize) {
          numbers.push_back(platform::GetU16(piece, off + kNodeOff));
        }
      },
      error);
  // Pieces read before a failure have already added numbers, and a partial list must not pass for
  // the whole network.
  if (!ok) numbers.clear();
  return ok;
}

bool ReadNodeDirectory(const std::string& network_dir, std::vector<NodeRecord>& nodes,
                       std::string& error) {
  platform::Bytes bytes;
  if (!ReadNodeDirectoryBytes(network_dir, bytes, error)) return false;
  // Assigned only after a good read: on failure `nodes` keeps its old content, where
  // ReadNodeNumbers empties its list.
  nodes = DecodeNodeDirectory(bytes);
  return true;
}

}  // namespace packet
