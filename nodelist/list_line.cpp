/*
 * Reads a list line from left to right, moving a position past each part it recognises. The node
 * number decides whether the line counts at all, and what follows it separates a deletion from a
 * node line. When a later landmark is absent, parsing stops and the fields found so far are
 * returned.
 */
#include "nodelist/list_line.h"

namespace nodelist {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// True for empty text too, so "@42." is a deletion; a tab is not a blank here.
bool OnlyBlanks(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// has_registration is not carried over: an empty registration field and an absent one come out
// alike.
NodeLineFields ToNodeLineFields(const ListLine& line) {
  return {std::to_string(line.node), line.position, line.phone, line.speed_name, line.modem,
          line.registration,         line.name};
}

ListLine ParseListLine(std::string_view text) {
  ListLine out;
  const std::string_view line = WithoutLineEnd(text);
  if (line.size() < 2 || line[0] != '@') return out;
  std::size_t end = 1;
  unsigned long number = 0;
  // Stops after six digits, so number stays at most 999999 and cannot overflow; "@000042" still
  // gives 42.
  while (end < line.size() && IsDigit(line[end]) && end <= 6) {
    number = number * 10 + static_cast<unsigned long>(line[end] - '0');
    ++end;
  }
  if (end == 1 || number == 0 || number > 65535) return out;
  if (end < line.size() && IsDigit(line[end])) return out;  // more digits than a node has
  out.node = static_cast<std::uint16_t>(number);
  const std::string_view rest = line.substr(end);
  const std::size_t dot = rest.find('.');
  if (dot != std::string_view::npos && OnlyBlanks(rest.substr(0, dot)) &&
      OnlyBlanks(rest.substr(dot + 1))) {
    out.kind = ListLineKind::deletion;
    return out;
  }
  // Any other text after the number makes a node line, even "@42 hello"; the returns below only
  // leave fields empty.
  out.kind = ListLineKind::node;
  const std::size_t star = line.find('*', end);
  // Position marks count only before the star, so an "&" in the name is not taken for one.
  const std::string_view before_phone =
      line.substr(end, star == std::string_view::npos ? std::string_view::npos : star - end);
  if (before_phone.find('&') != std::string_view::npos) {
    out.position = Position::net_coordinator;
  } else if (before_phone.find('%') != std::string_view::npos) {
    out.position = Position::group_coordinator;
  } else if (before_phone.find('^') != std::string_view::npos) {
    out.position = Position::area_coordinator;
  }
  if (star == std::string_view::npos) return out;
  std::size_t after = star + 1;
  const std::size_t hash = line.find(" #", after);
  // Up to " #" the phone may contain blanks; without it, the first blank ends the phone.
  const std::size_t phone_end = hash == std::string_view::npos ? line.find(' ', after) : hash;
  out.phone = std::string(line.substr(
      after, phone_end == std::string_view::npos ? std::string_view::npos : phone_end - after));
  if (hash == std::string_view::npos) return out;
  after = hash + 2;
  std::size_t speed_end = after;
  while (speed_end < line.size() && IsDigit(line[speed_end])) ++speed_end;
  out.speed_name = std::string(line.substr(after, speed_end - after));
  const NodeLineExtras extras = ReadNodeLineExtras(line);
  out.modem = extras.modem;
  out.registration = extras.registration;
  out.has_registration = extras.has_registration;
  // The registration field never holds a quote, so the first one after the speed opens the name.
  const std::size_t open = line.find('"', speed_end);
  if (open != std::string_view::npos) {
    // With a single quote, close equals open and the name runs to the line's end.
    const std::size_t close = line.rfind('"');
    out.name =
        std::string(close > open ? line.substr(open + 1, close - open - 1) : line.substr(open + 1));
  }
  return out;
}

}  // namespace nodelist
