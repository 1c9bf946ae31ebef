#include "platform/text_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos_path.h"
#include "platform/files.h"

namespace platform {

std::string ToDosText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Looks back in the input, not the output, so a line feed after a CR is left alone and a second
// pass changes nothing.
std::vector<std::uint8_t> DosLineEnds(std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

struct TextReader::Impl {
  Bytes bytes;
  std::size_t pos = 0;
  bool ended = false;  // a ^Z was met
};

TextReader::TextReader() = default;
TextReader::~TextReader() = default;

bool TextReader::Open(std::string_view dos_path, std::size_t max_bytes) {
  impl_.reset();
  error_.clear();
  // Filled aside and moved in only after a full read, so a failed Open leaves the reader closed,
  // with the reason in error_.
  auto impl = std::make_unique<Impl>();
  if (!ReadWholeFileAtMost(dos_path, max_bytes, impl->bytes, error_)) return false;
  impl_ = std::move(impl);
  return true;
}

void TextReader::Open(std::span<const std::uint8_t> bytes) {
  error_.clear();
  impl_ = std::make_unique<Impl>();
  impl_->bytes.assign(bytes.begin(), bytes.end());
}

bool TextReader::IsOpen() const {
  return impl_ != nullptr;
}

// A piece ends after a line feed, at the limit, at ^Z or at the end of the bytes. With a limit of
// 4, abcd\r\n gives abcd and then a line feed alone, as the skipped CR takes no room.
bool TextReader::ReadLine(std::string& line, std::size_t max_chars) {
  line.clear();
  if (!impl_ || max_chars == 0) return false;
  Impl& f = *impl_;
  while (!f.ended && f.pos < f.bytes.size() && line.size() < max_chars) {
    char c = static_cast<char>(f.bytes[f.pos]);
    if (static_cast<std::uint8_t>(c) == kEndOfText) {
      f.ended = true;
      break;
    }
    ++f.pos;
    if (c == '\r' && f.pos < f.bytes.size() && f.bytes[f.pos] == '\n') {
      continue;  // CR LF reads as the "\n" that follows
    }
    line += c;
    if (c == '\n') break;
  }
  return !line.empty();
}

void TextReader::Close() {
  impl_.reset();
}

std::size_t DosTextEnd(std::span<const std::uint8_t> bytes) {
  // An empty text may have no storage at all, which memchr must not be given.
  if (bytes.empty()) return 0;
  const auto* at =
      static_cast<const std::uint8_t*>(std::memchr(bytes.data(), kEndOfText, bytes.size()));
  return at == nullptr ? bytes.size() : static_cast<std::size_t>(at - bytes.data());
}

// The tail starts at the mark itself, and further ^Z bytes don't count as text: a^Z^Z gives false,
// a^Z^Zb gives true.
bool TextAfterEnd(std::span<const std::uint8_t> bytes) {
  const auto tail = bytes.subspan(DosTextEnd(bytes));
  return std::any_of(tail.begin(), tail.end(), [](std::uint8_t b) { return b != kEndOfText; });
}

// What the text lacks before a new line can follow it: a needs \r\n, a\r only \n.
std::string_view LineEndToComplete(std::span<const std::uint8_t> text) {
  if (text.empty() || text.back() == '\n') return {};
  return text.back() == '\r' ? "\n" : "\r\n";
}

bool AppendTextLine(std::string_view dos_path, std::span<const std::uint8_t> line,
                    std::string& error, const TextLineOptions& options) {
  // Asked before Acquire, which may create the file; afterwards a new file and an old empty one
  // look alike.
  const bool existed = NameIsTaken(dos_path);
  ExclusiveFileLock lock;
  FileIdentity now;
  if (!lock.Acquire(dos_path, error, nullptr, options.create)) return false;
  if (!IdentifyOpenFile(lock.fd(), now)) {
    error = "Couldn't look at " + ShownPath(dos_path) + ": " + std::strerror(errno);
    return false;
  }
  if (now.size > kTextFileLimit) {
    error = ShownPath(dos_path) + " is too large for a text file; nothing was added to it";
    return false;
  }
  Bytes bytes;
  if (!lock.ReadAll(bytes, error)) return false;
  const std::size_t end = DosTextEnd(bytes);
  const std::span<const std::uint8_t> text(bytes.data(), end);
  // The callback sees just the text before any ^Z; its refusal counts as success, with nothing
  // added.
  if (options.wanted && !options.wanted(text)) return true;
  const std::string_view complete = LineEndToComplete(text);
  if (end == bytes.size() && complete.empty()) {
    const bool ok = lock.Append(line, error);
    // An empty file this call made would go out as an empty update, or read as one.
    std::string ignored;
    if (!ok && !existed && bytes.empty()) lock.Remove(ignored);
    return ok;
  }
  const auto tail = bytes.begin() + static_cast<std::ptrdiff_t>(end);
  // The rebuilt copy leaves out everything from the mark on unless keep_after_end is set, so only
  // a tail of bare ^Z bytes may be dropped.
  if (!options.keep_after_end && TextAfterEnd(bytes)) {
    error =
        ShownPath(dos_path) + " has text after its end-of-file mark (^Z); nothing was added to it";
    return false;
  }
  Bytes whole(bytes.begin(), tail);
  whole.insert(whole.end(), complete.begin(), complete.end());
  whole.insert(whole.end(), line.begin(), line.end());
  // The tail begins with the ^Z, so the line lands before it: a^Zb plus c\r\n gives a\r\nc\r\n^Zb.
  if (options.keep_after_end) whole.insert(whole.end(), tail, bytes.end());
  // Appends waiting for the lock find the name replaced and open the new file.
  return ReplaceFile(dos_path, whole, error);
}

bool AppendText(std::string_view dos_path, std::string_view text, std::string& error) {
  std::string dos = ToDosText(text);
  return AppendWhole(
      dos_path, std::span(reinterpret_cast<const std::uint8_t*>(dos.data()), dos.size()), error);
}

bool WriteText(std::string_view dos_path, std::string_view text, std::string& error) {
  std::string dos = ToDosText(text);
  return WriteWholeFile(
      dos_path, std::span(reinterpret_cast<const std::uint8_t*>(dos.data()), dos.size()), error);
}

}  // namespace platform
