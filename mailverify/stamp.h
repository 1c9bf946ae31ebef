// The mail stamp as the argument file brings it, and the notice that replaces it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mailverify {

// A stamp is a 32-bit time in decimal: at most ten digits.
inline constexpr std::size_t kStampDigits = 10;

// Stamps read before they reached ten digits took nine characters of the first line, whatever
// followed them; a shorter first line brought its line break into the prefix.
inline constexpr std::size_t kNineDigitStamp = 9;

// The title prefix from the start of the argument file: the digits that open it, at most ten,
// followed by one blank. A stamp of fewer than nine digits must be the whole text (up to the end
// of the file, a ^Z or a zero byte); with anything after it (a line break, a letter) there is
// no prefix, as there is none without a digit, and an empty prefix matches nothing.
std::string ReadStampPrefix(std::span<const std::uint8_t> file_start);

// How many bytes of the file's start ReadStampPrefix may need: the digits and the one after.
inline constexpr std::size_t kStampReadBytes = kStampDigits + 1;

// The one-line notice written over the argument file: colour-coded "-=[+Got <title>]=-", no
// line break and no zero byte.
std::string VerificationNotice(std::string_view shortened_title);

}  // namespace mailverify
