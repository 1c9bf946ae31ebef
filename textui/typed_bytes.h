// Typed bytes to characters in the multibyte encoding of the locale's character type. Curses
// reads keys byte by byte; a byte that is no character of the encoding is dropped here instead
// of holding back every key typed after it.
#pragma once

#include <cwchar>
#include <optional>
#include <string>

namespace textui {

class TypedBytes {
 public:
  // The character the byte completes; nothing while a character is still incomplete or when
  // the bytes are none of the encoding's. A byte that cuts a character short drops what came
  // before it and starts afresh.
  std::optional<char32_t> Feed(unsigned char byte);
  // A key that is no byte came: an incomplete character before it is dropped.
  void Drop() { pending_.clear(); }
  bool pending() const { return !pending_.empty(); }

 private:
  // Decodes pending_ alone; clears it unless the character is incomplete.
  std::optional<char32_t> Decode(bool* incomplete);
  std::string pending_;
};

}  // namespace textui
