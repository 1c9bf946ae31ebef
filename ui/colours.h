// The colour settings: 22 keys in KORVEX.INI, or in the BBS's WWIV.INI when ours is missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/exit_status.h"

namespace ui {

inline constexpr std::string_view kColourFile = "KORVEX.INI";
inline constexpr std::string_view kHostColourFile = "WWIV.INI";
// Shown when neither file can be opened at the start; the run then ends with
// kColourFileExitStatus.
inline constexpr std::string_view kColourFileMessage = "\r\nERROR Opening WWIV.INI, Exiting";
inline constexpr int kColourFileExitStatus = platform::kExitFailed;
// Shown once in the status window when the file cannot be read later in the run, which goes on
// in the colours last read.
inline constexpr std::string_view kColourFileLostMessage =
    "  The colour file cannot be read; the colours last read stay in use.\n";
// One read of the settings file takes at most this many characters.
inline constexpr std::size_t kColourLineChars = 124;

// 0-15 for the standard PC colour names, matched without regard to case over the length of
// `text` against the start of each name in colour order (so "LIGHT" is LIGHTGRAY, 7, and an
// empty text BLACK). No match gives 0.
std::uint16_t ColourByName(std::string_view text);

// The value of one colour key from the settings file in the current directory: the first line
// that begins with the key (without regard to case) answers; its value is a decimal number or
// a colour name, blanks around it ignored. A missing key or a line without a value gives 0.
// The file is opened and closed on every call. nullopt when neither KORVEX.INI nor WWIV.INI
// can be opened (ui::Screens decides what follows).
std::optional<std::uint16_t> ReadColourKey(std::string_view key);

}  // namespace ui
