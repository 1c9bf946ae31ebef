// The mail stamp as the argument file brings it, and the notice that replaces it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mailverify {

// At most this many characters of the first line make up the stamp.
inline constexpr std::size_t kStampChars = 9;

// The title prefix from the start of the argument file, read as DOS text (CR LF is one line
// break, ^Z or a zero byte ends the text): the first line up to 9 characters, a line break
// within them included, followed by one blank. Empty when the file holds no text at all, so
// that an empty stamp matches nothing.
std::string ReadStampPrefix(std::span<const std::uint8_t> file_start);

// How many bytes of the file's start ReadStampPrefix may need.
inline constexpr std::size_t kStampReadBytes = 2 * kStampChars + 2;

// The one-line notice written over the argument file: colour-coded "-=[+Got <title>]=-", no
// line break and no zero byte.
std::string VerificationNotice(std::string_view shortened_title);

}  // namespace mailverify
