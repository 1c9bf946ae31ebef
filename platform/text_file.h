// Text-mode files as DOS keeps them: CR LF line ends, ^Z ends the text.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::size_t kTextFileLimit = 16u << 20;
inline constexpr std::size_t kWholeLine = std::numeric_limits<std::size_t>::max();

// "\n" becomes CR LF.
std::string ToDosText(std::string_view text);

// A ^Z ends a DOS text: where that is in `bytes` (their size when none does).
inline constexpr std::uint8_t kEndOfText = 0x1A;
std::size_t DosTextEnd(std::span<const std::uint8_t> bytes);
// Whether anything but more ^Z follows the ^Z that ends the text: bytes no reader sees, which a
// rewrite must not drop.
bool TextAfterEnd(std::span<const std::uint8_t> bytes);

// What a DOS text needs before a line can follow on a line of its own: nothing when it is empty
// or its last line has its end, LF after a CR (a file cut between the two), else CR LF.
std::string_view LineEndToComplete(std::span<const std::uint8_t> text);

// Line ends as a DOS editor leaves them, for text written by an editor on Linux: each LF that
// no CR comes before becomes CR LF; CR LF and a lone CR stay, and no other byte changes.
std::vector<std::uint8_t> DosLineEnds(std::span<const std::uint8_t> text);

// Reads a text file the way the DOS runtime's line reads do: CR LF becomes "\n", a ^Z ends the
// text, and one read takes at most `max_chars` characters, the "\n" included; a longer line
// arrives in pieces, the rest of it being the next read.
class TextReader {
 public:
  TextReader();
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens the file; false when it cannot be opened or is larger than `max_bytes` (error() says
  // why). No text file of the BBS comes near the default.
  bool Open(std::string_view dos_path, std::size_t max_bytes = kTextFileLimit);
  // Reads `bytes` as a file's content (one read already, under a lock say).
  void Open(std::span<const std::uint8_t> bytes);
  bool IsOpen() const;

  // The next piece of at most max_chars characters; false at the end of the text.
  // kWholeLine takes a line of any length as one read.
  bool ReadLine(std::string& line, std::size_t max_chars);

  void Close();
  const std::string& error() const { return error_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

// Appends text in text mode ("\n" written as CR LF) with one write, creating the file when it
// is missing; a failed write leaves the file as it was.
bool AppendText(std::string_view dos_path, std::string_view text, std::string& error);

// How AppendTextLine treats the file it adds to.
struct TextLineOptions {
  // Asked under the file's lock with its text (up to its ^Z): false leaves the file as it is,
  // and the call succeeds (the line is there already, say).
  std::function<bool(std::span<const std::uint8_t> text)> wanted;
  // What follows the ^Z stays after the new line. Otherwise a file with more than ^Z there is
  // refused: that text is no reader's, and not ours to drop.
  bool keep_after_end = false;
  // A missing file is made, holding the line; otherwise that is a failure.
  bool create = true;
};

// Adds `line` (its own line end included) to a DOS text file as a line every reader sees: before
// the ^Z that ends the text, after a line end given to a last line that had none. Decided and
// written under the file's lock, as appends take it: one write when the text ends the file with
// its line end, otherwise the file is written beside and renamed over. A file this call made and
// could not write to is removed again.
bool AppendTextLine(std::string_view dos_path, std::span<const std::uint8_t> line,
                    std::string& error, const TextLineOptions& options = {});

// Creates or truncates the file and writes the text in text mode.
bool WriteText(std::string_view dos_path, std::string_view text, std::string& error);

}  // namespace platform
