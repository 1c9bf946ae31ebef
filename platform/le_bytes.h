// Little-endian fields and zero-terminated text fields at fixed offsets of a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

inline std::uint16_t GetU16(std::span<const std::uint8_t> b, std::size_t off) {
  return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}

inline std::uint32_t GetU32(std::span<const std::uint8_t> b, std::size_t off) {
  return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
         (static_cast<std::uint32_t>(b[off + 2]) << 16) |
         (static_cast<std::uint32_t>(b[off + 3]) << 24);
}

inline void PutU16(std::span<std::uint8_t> b, std::size_t off, std::uint16_t v) {
  b[off] = static_cast<std::uint8_t>(v & 0xFF);
  b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutU32(std::span<std::uint8_t> b, std::size_t off, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// Up to the terminator or the field's width, whichever comes first; never beyond.
inline std::string GetText(std::span<const std::uint8_t> b, std::size_t off, std::size_t width) {
  std::size_t n = 0;
  while (n < width && off + n < b.size() && b[off + n] != 0) ++n;
  // One copy: a large node directory decodes two texts per record.
  return n == 0 ? std::string() : std::string(reinterpret_cast<const char*>(b.data() + off), n);
}

// The text cut to width - 1 characters, its terminator, zeros after it.
inline void PutText(std::span<std::uint8_t> b, std::size_t off, std::size_t width,
                    std::string_view text) {
  std::size_t n = text.size() < width ? text.size() : width - 1;
  for (std::size_t i = 0; i < width; ++i) {
    b[off + i] = i < n ? static_cast<std::uint8_t>(text[i]) : 0;
  }
}

}  // namespace platform
