// One record of KORVEX.HLP, the help file: make_help writes the records, the help viewer reads
// them. Text at 0 (zero-terminated, 90 bytes), the record's own number at 90 (16-bit
// little-endian), 20 bytes not used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/le_bytes.h"

namespace ui {

inline constexpr std::size_t kHelpRecordSize = 112;
inline constexpr std::size_t kHelpTextOffset = 0;
inline constexpr std::size_t kHelpTextSize = 90;
inline constexpr std::size_t kHelpNumberOffset = 90;
// Records 1 to 120, in order.
inline constexpr int kHelpRecordCount = 120;
// Longer lines are left out of a help box.
inline constexpr std::size_t kHelpLineLimit = 76;

struct HelpRecord {
  std::uint16_t number = 0;
  std::string text;  // cut to 89 characters when encoded
};

inline std::array<std::uint8_t, kHelpRecordSize> EncodeHelpRecord(const HelpRecord& r) {
  std::array<std::uint8_t, kHelpRecordSize> b{};
  platform::PutText(b, kHelpTextOffset, kHelpTextSize, r.text);
  platform::PutU16(b, kHelpNumberOffset, r.number);
  return b;
}

// `bytes` holds at least one record.
inline HelpRecord DecodeHelpRecord(std::span<const std::uint8_t> bytes) {
  HelpRecord r;
  r.number = platform::GetU16(bytes, kHelpNumberOffset);
  r.text = platform::GetText(bytes, kHelpTextOffset, kHelpTextSize);
  return r;
}

}  // namespace ui
