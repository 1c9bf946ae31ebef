// Input events: keys (typed characters as code page 437 bytes, named keys above 0xFF) and
// mouse clicks.
#pragma once

#include <cstdint>

namespace textui {

namespace key {
inline constexpr int kEnter = 0x100, kEscape = 0x101, kBackspace = 0x102, kTab = 0x103,
                     kShiftTab = 0x104, kUp = 0x105, kDown = 0x106, kLeft = 0x107, kRight = 0x108,
                     kHome = 0x109, kEnd = 0x10A, kPgUp = 0x10B, kPgDn = 0x10C, kInsert = 0x10D,
                     kDelete = 0x10E, kCtrlC = 0x10F;
inline constexpr int kF1 = 0x111;  // F1..F10 are kF1 + 0 .. kF1 + 9
inline constexpr int F(int n) {
  return kF1 + n - 1;
}
inline constexpr bool IsFunctionKey(int code) {
  return code >= kF1 && code < kF1 + 10;
}
inline constexpr int FunctionKeyNumber(int code) {
  return code - kF1 + 1;
}
inline constexpr bool IsChar(int code) {
  return code >= 0 && code <= 0xFF;
}
// Alt with an ASCII letter or digit, as a terminal sends it (Escape, then the character); the
// letter is kept in lower case, so Alt+E and Alt+e are one key.
inline constexpr int kAltBase = 0x180;
inline constexpr bool IsAltable(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline constexpr int Alt(int c) {
  return kAltBase + ((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
}
inline constexpr bool IsAlt(int code) {
  const int c = code - kAltBase;
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}
inline constexpr int AltChar(int code) {
  return code - kAltBase;
}
}  // namespace key

enum class MouseButton { left, right };

struct Event {
  enum class Kind { key, mouse, end_of_input };
  Kind kind = Kind::key;
  int code = 0;  // a key:: value or a code page 437 character, for Kind::key
  MouseButton button = MouseButton::left;
  int column = 0, row = 0;  // 1-based, for Kind::mouse

  static Event Key(int c) { return Event{Kind::key, c, MouseButton::left, 0, 0}; }
  static Event Click(MouseButton b, int column, int row) {
    return Event{Kind::mouse, 0, b, column, row};
  }
  bool IsKey(int c) const { return kind == Kind::key && code == c; }
};

}  // namespace textui
