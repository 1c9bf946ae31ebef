#include "mailverify/net_log.h"

#include "platform/text_file.h"

namespace mailverify {

bool ReplaceLastGroupLine(std::span<const std::uint8_t> log, std::vector<std::uint8_t>& out) {
  const std::size_t text_end = platform::DosTextEnd(log);

  // Walk the text the way line reads of a DOS text file see it: CR LF is one character.
  std::size_t piece_start = 0;  // byte where the last piece begins
  std::size_t chars = 0;        // characters in the current piece
  bool last_ends_with_break = false;
  std::size_t break_bytes = 0;
  for (std::size_t i = 0; i < text_end;) {
    if (chars == 0) piece_start = i;
    std::size_t width = 1;
    bool is_break = false;
    if (log[i] == '\n') {
      is_break = true;
    } else if (log[i] == '\r' && i + 1 < text_end && log[i + 1] == '\n') {
      is_break = true;
      width = 2;
    }
    i += width;
    ++chars;
    last_ends_with_break = is_break;
    break_bytes = width;
    if (is_break || chars == kLogPieceChars) chars = 0;
  }
  if (text_end == 0 || !last_ends_with_break) return false;

  std::size_t line_end = text_end - break_bytes;
  std::string_view line(reinterpret_cast<const char*>(log.data()) + piece_start,
                        line_end - piece_start);
  if (line != kGroupSysopsLine) return false;

  out.assign(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(piece_start));
  out.insert(out.end(), kAllSysopsLine.begin(), kAllSysopsLine.end());
  out.insert(out.end(), log.begin() + static_cast<std::ptrdiff_t>(line_end), log.end());
  return true;
}

}  // namespace mailverify
