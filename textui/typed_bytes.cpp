#include "textui/typed_bytes.h"

#include <climits>

namespace textui {

std::optional<char32_t> TypedBytes::Decode(bool* incomplete) {
  std::mbstate_t state{};
  wchar_t wc = 0;
  const std::size_t n = std::mbrtowc(&wc, pending_.data(), pending_.size(), &state);
  *incomplete = n == static_cast<std::size_t>(-2) && pending_.size() < MB_LEN_MAX;
  if (*incomplete) return std::nullopt;
  const bool whole = n == pending_.size() || (n == 0 && pending_.size() == 1);
  pending_.clear();
  if (!whole) return std::nullopt;
  return static_cast<char32_t>(wc);
}

std::optional<char32_t> TypedBytes::Feed(unsigned char byte) {
  const bool continues = !pending_.empty();
  pending_ += static_cast<char>(byte);
  bool incomplete = false;
  std::optional<char32_t> ch = Decode(&incomplete);
  if (ch || incomplete || !continues) return ch;
  // The byte did not belong to what came before: it may begin a character of its own.
  pending_.assign(1, static_cast<char>(byte));
  return Decode(&incomplete);
}

}  // namespace textui
