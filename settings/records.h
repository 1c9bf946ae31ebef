// The settings and host-file records: KORVEX.DAT, KORVEX.CFG, CONFIG.DAT and NETWORKS.DAT.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace settings {

// KORVEX.DAT, 230 bytes.
struct NetSettings {
  std::uint16_t network_number = 0;  // 0: record index in NETWORKS.DAT (stored, never used)
  std::uint16_t node_number = 0;     // 2: our node; from_system of every packet
  std::string sysop_name;            // 4, 40 bytes
  std::string network_name;          // 44, 20 bytes
  std::string network_dir;           // 64, 80 bytes; ends with a backslash (added when missing)
  std::string editor_command;        // 144, 86 bytes; may be empty
};
inline constexpr std::size_t kNetSettingsSize = 230;

// KORVEX.CFG, 270 bytes: ten 27-byte password slots. The file travels to other systems,
// so the reserved slots are kept byte for byte as they were read.
inline constexpr std::size_t kPasswordSlots = 10;
inline constexpr std::size_t kPasswordSlotSize = 27;
inline constexpr std::size_t kMethodPasswordsSize = kPasswordSlots * kPasswordSlotSize;
inline constexpr std::size_t kMaxPasswordLength = 25;
struct MethodPasswords {
  std::array<std::array<std::uint8_t, kPasswordSlotSize>, kPasswordSlots> slots{};
};

// The slot of an encryption method: 1 -> 0, 10 -> 1, 257..261 -> 2..6, 511 -> 7; -1 for none.
int PasswordSlotForMethod(unsigned method);
// The password text of a slot: up to its terminator, at most 25 characters.
std::string PasswordText(const MethodPasswords& p, std::size_t slot);
// Stores a password (cut to 25 characters) with its terminator and zeros after it.
void SetPassword(MethodPasswords& p, std::size_t slot, const std::string& text);

// The fields of the BBS's CONFIG.DAT that we read.
struct HostConfig {
  std::string gfiles_dir;  // 123: text-files directory
  std::string data_dir;    // 204: data directory
  std::string sysop_name;  // 836: the sysop's name
};
inline constexpr std::size_t kHostConfigReadSize = 5666;    // what korvex reads
inline constexpr std::size_t kMailVerifyConfigSize = 5660;  // what mailverify reads

// One 100-byte record of NETWORKS.DAT.
struct NetworkRecord {
  std::string name;               // 1, 16 bytes
  std::string directory;          // 17, 69 bytes
  std::uint16_t node_number = 0;  // 86
};
inline constexpr std::size_t kNetworkRecordSize = 100;

// Codecs. Decoding a span shorter than the record takes what is there and leaves the rest of
// the record zero; the caller learns of a short read from the span's size.
// A directory string as the programs join names to it: a backslash put at its end when it has
// no separator there ("NET" is "NET\\"). An empty one stays empty.
std::string WithFinalSeparator(std::string dir);

NetSettings DecodeNetSettings(std::span<const std::uint8_t> bytes);
// Why a KORVEX.DAT of `file_size` bytes whose network directory came out empty is refused; one
// cut short says by how much.
std::string NoNetworkDirectoryReason(std::size_t file_size);
std::array<std::uint8_t, kNetSettingsSize> EncodeNetSettings(const NetSettings& s);

MethodPasswords DecodeMethodPasswords(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, kMethodPasswordsSize> EncodeMethodPasswords(const MethodPasswords& p);

HostConfig DecodeHostConfig(std::span<const std::uint8_t> bytes);

NetworkRecord DecodeNetworkRecord(std::span<const std::uint8_t> bytes);
// For fixture builders and tests: a record with zeros in the bytes we do not read.
std::array<std::uint8_t, kNetworkRecordSize> EncodeNetworkRecord(const NetworkRecord& r);
// For fixture builders and tests: a CONFIG.DAT block with zeros elsewhere.
std::array<std::uint8_t, kHostConfigReadSize> EncodeHostConfig(const HostConfig& c);

// The settings in force for a run: one of each, filled at start-up.
struct SettingsInForce {
  NetSettings net;
  MethodPasswords passwords;
};

}  // namespace settings
