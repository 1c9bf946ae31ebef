/*
 * Translates fixed-size DOS records to and from plain structs, working on bytes in memory and
 * opening no file. Each decoder first copies its input into a zero-filled array of the full record
 * size, so field reads stay inside that array however short the input is. Each encoder starts from
 * zeros and puts the same fields at the same offsets. The directories of KORVEX.DAT and CONFIG.DAT
 * get a final separator on decoding but not on encoding, so decoding and encoding again can change
 * the stored text. Password slots travel as raw bytes and become text on request.
 */
#include "settings/records.h"

#include <algorithm>
#include <utility>

#include "platform/format.h"
#include "platform/le_bytes.h"

namespace settings {
namespace {

using platform::GetText;
using platform::GetU16;
using platform::PutText;
using platform::PutU16;

// KORVEX.DAT
constexpr std::size_t kNetNumberOff = 0, kNodeOff = 2, kSysopOff = 4, kSysopLen = 40;
constexpr std::size_t kNetNameOff = 44, kNetNameLen = 20, kDirOff = 64, kDirLen = 80;
constexpr std::size_t kEditorOff = 144, kEditorLen = 86;
// This checks the end of the last field alone: 144 + 86 = 230. A width changed in the middle needs
// the later offsets moved by hand.
static_assert(kEditorOff + kEditorLen == kNetSettingsSize);

// CONFIG.DAT
constexpr std::size_t kGfilesOff = 123, kDataOff = 204, kHostSysopOff = 836;
constexpr std::size_t kHostTextLen = 81;  // fields are read up to the terminator, bounded here
// The sysop's name is the last field read, ending by 836 + 81 = 917, so the shorter block
// mailverify reads holds all three fields too.
static_assert(kHostSysopOff + kHostTextLen <= kMailVerifyConfigSize);

// NETWORKS.DAT
constexpr std::size_t kRecNameOff = 1, kRecNameLen = 16, kRecDirOff = 17, kRecDirLen = 69;
constexpr std::size_t kRecNodeOff = 86;
// The 12 bytes after the node number belong to no field here: 86 + 2 + 12 = 100.
static_assert(kRecNodeOff + 2 + 12 == kNetworkRecordSize);

// A copy of the bytes padded with zeros to the record's size, so short files read as zeros.
template <std::size_t N>
std::array<std::uint8_t, N> Padded(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, N> rec{};
  // The smaller of the two sizes is copied: bytes past N are ignored, and an empty span leaves the
  // record all zeros.
  std::copy_n(bytes.begin(), std::min(bytes.size(), N), rec.begin());
  return rec;
}

}  // namespace

int PasswordSlotForMethod(unsigned method) {
  if (method == 1) return 0;
  if (method == 10) return 1;
  // 257 - 255 = 2 and 261 - 255 = 6, the slots right after those of methods 1 and 10.
  if (method >= 257 && method <= 261) return static_cast<int>(method - 255);
  if (method == 511) return 7;
  // Test for this before using the result as a slot: turned into std::size_t it would be a huge
  // index.
  return -1;
}

// `slot` must be below kPasswordSlots, as the index is not checked. A slot without a zero byte
// still gives no more than 25 characters.
std::string PasswordText(const MethodPasswords& p, std::size_t slot) {
  return GetText(p.slots[slot], 0, kMaxPasswordLength);
}

void SetPassword(MethodPasswords& p, std::size_t slot, const std::string& text) {
  // 25 characters and the terminator fill 26 of the slot's 27 bytes.
  PutText(p.slots[slot], 0, kPasswordSlotSize, text.substr(0, kMaxPasswordLength));
}

std::string WithFinalSeparator(std::string dir) {
  // A drive alone keeps its form, because "C:" means the current directory of the drive and "C:\\"
  // its root. The test for empty comes first since back() needs a character.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  return dir;
}

std::string NoNetworkDirectoryReason(std::size_t file_size) {
  // A file of full size is not short, so its length would explain nothing and is left out.
  if (file_size >= kNetSettingsSize) return "KORVEX.DAT names no network directory";
  return platform::Format("KORVEX.DAT (%zu bytes; a whole one has %zu) names no network directory",
                          file_size, kNetSettingsSize);
}

NetSettings DecodeNetSettings(std::span<const std::uint8_t> bytes) {
  auto rec = Padded<kNetSettingsSize>(bytes);
  NetSettings s;
  s.network_number = GetU16(rec, kNetNumberOff);
  s.node_number = GetU16(rec, kNodeOff);
  s.sysop_name = GetText(rec, kSysopOff, kSysopLen);
  s.network_name = GetText(rec, kNetNameOff, kNetNameLen);
  // Blanks are a DOS name's padding: a field of blanks alone names no directory.
  std::string dir = GetText(rec, kDirOff, kDirLen);
  // This must come before the separator is added, or "   " would become "   \\" and pass for a
  // name. "NET  " is not cleared and keeps its blanks.
  if (dir.find_first_not_of(' ') == std::string::npos) dir.clear();
  s.network_dir = WithFinalSeparator(std::move(dir));
  s.editor_command = GetText(rec, kEditorOff, kEditorLen);
  return s;
}

std::array<std::uint8_t, kNetSettingsSize> EncodeNetSettings(const NetSettings& s) {
  std::array<std::uint8_t, kNetSettingsSize> rec{};
  PutU16(rec, kNetNumberOff, s.network_number);
  PutU16(rec, kNodeOff, s.node_number);
  PutText(rec, kSysopOff, kSysopLen, s.sysop_name);
  PutText(rec, kNetNameOff, kNetNameLen, s.network_name);
  PutText(rec, kDirOff, kDirLen, s.network_dir);
  PutText(rec, kEditorOff, kEditorLen, s.editor_command);
  return rec;
}

MethodPasswords DecodeMethodPasswords(std::span<const std::uint8_t> bytes) {
  auto rec = Padded<kMethodPasswordsSize>(bytes);
  MethodPasswords p;
  for (std::size_t slot = 0; slot < kPasswordSlots; ++slot) {
    // Slot 7 starts at 7 * 27 = 189. All 27 bytes are taken, so whatever follows a terminator also
    // survives decoding and encoding.
    std::copy_n(rec.begin() + static_cast<std::ptrdiff_t>(slot * kPasswordSlotSize),
                kPasswordSlotSize, p.slots[slot].begin());
  }
  return p;
}

std::array<std::uint8_t, kMethodPasswordsSize> EncodeMethodPasswords(const MethodPasswords& p) {
  std::array<std::uint8_t, kMethodPasswordsSize> rec{};
  for (std::size_t slot = 0; slot < kPasswordSlots; ++slot) {
    std::copy(p.slots[slot].begin(), p.slots[slot].end(),
              rec.begin() + static_cast<std::ptrdiff_t>(slot * kPasswordSlotSize));
  }
  return rec;
}

HostConfig DecodeHostConfig(std::span<const std::uint8_t> bytes) {
  auto rec = Padded<kHostConfigReadSize>(bytes);
  HostConfig c;
  // File names are joined straight on: "DATA" must still be the directory DATA.
  c.gfiles_dir = WithFinalSeparator(GetText(rec, kGfilesOff, kDataOff - kGfilesOff));
  c.data_dir = WithFinalSeparator(GetText(rec, kDataOff, kHostTextLen));
  c.sysop_name = GetText(rec, kHostSysopOff, kHostTextLen);
  return c;
}

std::array<std::uint8_t, kHostConfigReadSize> EncodeHostConfig(const HostConfig& c) {
  std::array<std::uint8_t, kHostConfigReadSize> rec{};
  PutText(rec, kGfilesOff, kDataOff - kGfilesOff, c.gfiles_dir);
  PutText(rec, kDataOff, kHostTextLen, c.data_dir);
  PutText(rec, kHostSysopOff, kHostTextLen, c.sysop_name);
  return rec;
}

NetworkRecord DecodeNetworkRecord(std::span<const std::uint8_t> bytes) {
  auto rec = Padded<kNetworkRecordSize>(bytes);
  NetworkRecord r;
  r.name = GetText(rec, kRecNameOff, kRecNameLen);
  // Unlike the other decoders, this one returns the directory as stored, without adding a
  // separator.
  r.directory = GetText(rec, kRecDirOff, kRecDirLen);
  r.node_number = GetU16(rec, kRecNodeOff);
  return r;
}

std::array<std::uint8_t, kNetworkRecordSize> EncodeNetworkRecord(const NetworkRecord& r) {
  std::array<std::uint8_t, kNetworkRecordSize> rec{};
  PutText(rec, kRecNameOff, kRecNameLen, r.name);
  PutText(rec, kRecDirOff, kRecDirLen, r.directory);
  PutU16(rec, kRecNodeOff, r.node_number);
  return rec;
}

}  // namespace settings
