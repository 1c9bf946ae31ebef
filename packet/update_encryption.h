// The update envelope and scrambling: NET.TMP (work copy) and NET2.TMP (payload) in the
// network directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "packet/packet_types.h"
#include "platform/files.h"
#include "platform/output_port.h"
#include "settings/records.h"

namespace packet {

inline constexpr std::size_t kEnvelopeSize = 124;
inline constexpr std::size_t kMaxPayloadFileSize = 32767;
inline constexpr std::size_t kMaxUpdateDataLength = kMaxPayloadFileSize - kEnvelopeSize;  // 32643

// Envelope layout.
inline constexpr std::size_t kEnvPasswordOff = 0;  // 25 bytes, then scrambled by the chain
inline constexpr std::size_t kEnvPasswordLen = 25;
inline constexpr std::size_t kEnvFileNameOff = 25;  // 13 bytes, method 10 only
inline constexpr std::size_t kEnvFileNameLen = 13;
inline constexpr std::size_t kEnvDataLengthOff = 38;  // u32
inline constexpr std::size_t kEnvMethodOff = 42;      // u16, 10 for method 10, else 0

using Envelope = std::array<std::uint8_t, kEnvelopeSize>;

// "<network_dir>NET.TMP" and "<network_dir>NET2.TMP".
// P99.NET, NET.TMP and NET2.TMP in any letter case: the spool and the work files, which no send
// may take as its file.
bool IsNeverSentName(std::string_view name);

std::string WorkCopyPath(const std::string& network_dir);
// Removes NET.TMP and NET2.TMP of the directory; missing ones are no error.
void RemoveWorkFiles(const std::string& network_dir);
// Nothing reads the work files, so an encryption writes them only the first time in a run and
// keeps their later bytes in memory; this puts the latest bytes in them. Every failure does,
// so the work files stand as each encryption's own write would have left them.
void LeaveWorkFiles();
std::string PayloadPath(const std::string& network_dir);

// The envelope before the chain: the method's password (at most 25 characters, a zero after
// it when shorter), for method 10 the name and its zero from offset 25 and 10 at offset 42,
// otherwise a zero at offset 25; data_length at 38; zeros everywhere else. False when the
// method has no password slot.
bool BuildEnvelope(const settings::MethodPasswords& passwords, std::uint16_t method,
                   std::string_view name, std::uint32_t data_length, Envelope& out);

// The chain over the bytes before the envelope's first zero: byte[i] ^= byte[i+1], in order.
void ChainEnvelope(std::span<std::uint8_t> envelope);

// One data pass: data[i] ^= data[i+1] for i = 0 .. size-2, in order.
void ScramblePass(std::span<std::uint8_t> data);

// The five data passes, done in one sweep; `before_pass(k)` runs for k = 0..4 before it (the
// spinner), when given.
void ScrambleData(std::span<std::uint8_t> data, const std::function<void(int)>& before_pass = {});

// Envelope (chained) + scrambled data: the whole of NET2.TMP for `data`; `before_pass` as for
// ScrambleData. False when the data is too big or the method has no password slot (error
// says which).
bool BuildUpdatePayload(const settings::MethodPasswords& passwords, std::uint16_t method,
                        std::string_view name, std::span<const std::uint8_t> data,
                        platform::Bytes& out, std::string& error,
                        const std::function<void(int)>& before_pass = {});

// Presence check of a file of the network directory ("<network_dir>\\<name>"). Not found, or a
// name that is not a plain file name: the status form of the message goes to `status`.
bool NetFileExists(platform::OutputPort& status, const std::string& network_dir,
                   const std::string& name);
// The same, with the console form of the message on `console`.
bool NetFileExistsConsole(platform::OutputPort& console, const std::string& network_dir,
                          const std::string& name);

// Copies "<network_dir><name>" to NET.TMP, then writes envelope and scrambled data to NET2.TMP
// (held in memory after the first time in a run, see LeaveWorkFiles). NET.TMP is deleted
// afterwards unless the method is 10. Progress texts go to `progress`,
// failure texts (too big, Aborted!, refusals) to `failures`. With method 10 the name must be a
// plain file name, since it travels to the nodes. `payload_out`, when given, receives the
// bytes written to NET2.TMP, so a sender need not read them back. `contents`, when given, are
// the file's bytes as the caller wrote them (a message composed in memory): they are encrypted
// instead of what the file holds when it is read, which another run may have rewritten.
bool EncryptUpdate(platform::OutputPort& progress, platform::OutputPort& failures,
                   const settings::SettingsInForce& s, std::uint16_t method,
                   const std::string& name, platform::Bytes* payload_out = nullptr,
                   const platform::Bytes* contents = nullptr);
// Everything to one port (the status window).
bool EncryptUpdate(platform::OutputPort& status, const settings::SettingsInForce& s,
                   std::uint16_t method, const std::string& name);

}  // namespace packet
