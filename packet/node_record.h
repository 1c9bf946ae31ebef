// BBSDATA.NET, the node directory: 68-byte records, no header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"

namespace packet {

inline constexpr std::size_t kNodeRecordSize = 68;
// The largest directory: one record for every node number, and the partial record after them
// that counts for nothing.
inline constexpr std::size_t kMaxNodeDirectorySize = 65536 * kNodeRecordSize - 1;

inline constexpr std::uint16_t kFlagAreaCoordinator = 0x0010;
inline constexpr std::uint16_t kFlagGroupCoordinator = 0x0100;
inline constexpr std::uint16_t kFlagNetCoordinator = 0x0200;

struct NodeRecord {
  std::uint16_t node_number = 0;  // 0
  std::string phone;              // 2, 13 bytes
  std::string name;               // 15, 40 bytes
  std::uint8_t group = 0;         // 55
  std::uint16_t speed = 0;        // 56; 115200 is held as 49664
  std::uint16_t flags = 0;        // 58; coordinator bits above
};

NodeRecord DecodeNodeRecord(std::span<const std::uint8_t> bytes);  // bytes.size() >= 68
std::array<std::uint8_t, kNodeRecordSize> EncodeNodeRecord(const NodeRecord& r);

// The whole records of a directory file's bytes, in file order; a trailing partial record is
// ignored.
std::vector<NodeRecord> DecodeNodeDirectory(std::span<const std::uint8_t> bytes);

// The node numbers of the whole records, in file order, without decoding the texts: the
// complete update of a large network needs nothing else.
std::vector<std::uint16_t> NodeNumbersOfDirectory(std::span<const std::uint8_t> bytes);

// Reads "<network_dir>BBSDATA.NET" once, whole. False (with a message naming the file) when it
// cannot be opened.
bool ReadNodeDirectoryBytes(const std::string& network_dir, platform::Bytes& bytes,
                            std::string& error);
// Only the node numbers of "<network_dir>BBSDATA.NET" (NodeNumbersOfDirectory), read through a
// small buffer. Failures as for ReadNodeDirectoryBytes.
bool ReadNodeNumbers(const std::string& network_dir, std::vector<std::uint16_t>& numbers,
                     std::string& error);
// The same, decoded (DecodeNodeDirectory).
bool ReadNodeDirectory(const std::string& network_dir, std::vector<NodeRecord>& nodes,
                       std::string& error);

}  // namespace packet
