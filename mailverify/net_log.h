// The last line of the network log NETDAT0.LOG, where the network software notes a received
// mail to all group sysops; once that mail is verified it names the mail to all sysops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace mailverify {

inline constexpr std::string_view kGroupSysopsLine = "+Got mail-to-all-group-sysops";
inline constexpr std::string_view kAllSysopsLine = "+Got mail-to-all-sysops";

// The log is read as DOS text in pieces of at most this many characters, each piece handled
// like a line.
inline constexpr std::size_t kLogPieceChars = 149;

// When the log's last piece (the one ending at the end of the text, before any ^Z) is the group
// line followed by a line break, `out` is the log with that line replaced by the all-sysops
// line, keeping its line break (CR LF or LF) and every other byte as it was, and the result is
// true. Otherwise the log needs no change and the result is false.
bool ReplaceLastGroupLine(std::span<const std::uint8_t> log, std::vector<std::uint8_t>& out);

}  // namespace mailverify
