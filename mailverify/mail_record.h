// One 100-byte record of the BBS's mail base email.dat, as far as the mail verifier reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mailverify {

inline constexpr std::size_t kMailRecordSize = 100;
// The mail file read at most: a million mails, far beyond any BBS's.
inline constexpr std::size_t kMaxMailFileSize = 1000000 * kMailRecordSize;
inline constexpr std::size_t kTitleOff = 0;        // 0: title, zero-terminated within the record
inline constexpr std::size_t kVerifyWordOff = 79;  // 79: u16, 511 = awaiting verification
inline constexpr std::size_t kFlagsOff = 82;       // 82: u8 status flags
inline constexpr std::uint16_t kAwaitingVerification = 511;
inline constexpr std::uint16_t kVerifiedWord = 1;
inline constexpr std::uint8_t kVerifiedFlag = 2;
static_assert(kFlagsOff < kMailRecordSize);

using MailRecordBytes = std::array<std::uint8_t, kMailRecordSize>;

struct MailRecord {
  std::string title;              // 0: up to the terminator or the record's end
  std::uint16_t verify_word = 0;  // 79
  std::uint8_t flags = 0;         // 82
};

MailRecord DecodeMailRecord(std::span<const std::uint8_t, kMailRecordSize> bytes);

// The network-wide sysop mail of this stamp: the title begins with the prefix (case matters)
// and the verification word is still 511. An empty prefix matches nothing.
bool AwaitsVerification(const MailRecord& record, std::string_view prefix);

// Marks the record verified in place: the title loses its first `prefix_len` characters (the
// rest moves to the start with its terminator; later bytes keep what they held), then the flag
// bit 2 and the verification word 1 are set. Returns the shortened title. Every byte not named
// here stays as it was.
std::string MarkVerified(MailRecordBytes& bytes, std::size_t prefix_len);

}  // namespace mailverify
