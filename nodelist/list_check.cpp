/*
 * Checks node lists and connect lists against their line layouts, compares a received update with
 * the list it would change, and words the outcome as a report or as command-line output.
 * SplitLines cuts the raw bytes into lines, each line is parsed while a Problems object collects
 * what is wrong with it, and one Listing, shared by the lines of a check, limits how many problems
 * are spelled out. A line whose node number can be read is handed on even when other fields are
 * wrong, so the comparisons still see it. ReadGcUpdateFiles gathers the contents that
 * BuildGcUpdateReport works on.
 */
#include "nodelist/list_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "platform/format.h"

namespace nodelist {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// An empty string counts as not a number, so callers that accept an empty field test for that
// first.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

// Bytes from a line, shown so that no control code reaches a terminal.
std::string Shown(std::string_view s) {
  return platform::CaretControls(s);
}

// A piece of a line quoted in a message, which may run on for megabytes: its start is enough
// to find it.
std::string Excerpt(std::string_view s) {
  // The cut comes before control codes are made visible, so the work stays small however long the
  // piece is. A field of 41 bytes gives its first 40 and "...".
  constexpr std::size_t kQuoted = 40;
  return s.size() > kQuoted ? Shown(s.substr(0, kQuoted)) + "..." : Shown(s);
}

// How many more problems a file's check lists; past that they are only counted, and said once
// at its end.
class Listing {
 public:
  // Errors and warnings draw on the same allowance. An allowance of 0 lists nothing and only
  // counts, which the comparisons use for problems that are not theirs to report.
  explicit Listing(std::size_t most) : left_(most) {}
  bool Take() {
    if (left_ == 0) return false;
    --left_;
    return true;
  }
  void Count(Severity severity) { ++(severity == Severity::error ? errors_ : warnings_); }
  // To be called once the last line's Problems object has ended; anything counted after that would
  // go unmentioned.
  void Close(std::vector<LineProblem>& out) const {
    if (errors_ > 0) Say(out, Severity::error, errors_, "errors");
    if (warnings_ > 0) Say(out, Severity::warning, warnings_, "warnings");
  }

 private:
  static void Say(std::vector<LineProblem>& out, Severity severity, int n, const char* what) {
    out.push_back(
        {0, severity, platform::Format("%d more %s in the file, not listed", n, what), n});
  }
  std::size_t left_;
  int errors_ = 0;
  int warnings_ = 0;
};

// One line's problems. Past `most` of them the rest are only counted, and said when the line's
// check ends; a file's listing may stop them before.
class Problems {
 public:
  // Both `out` and `file` are kept by reference or pointer and must outlive this object. Without a
  // file listing and with the default `most`, every problem is listed.
  Problems(int line, std::vector<LineProblem>& out, Listing* file = nullptr, int most = INT_MAX)
      : line_(line), out_(out), file_(file), most_(most) {}
  // The line's leftover counts are written only here, so the object has to end with its line.
  // Declared inside a loop body, it adds them before the next line's problems and before
  // Listing::Close.
  ~Problems() {
    if (more_errors_ > 0) Unlisted(Severity::error, more_errors_, "errors");
    if (more_warnings_ > 0) Unlisted(Severity::warning, more_warnings_, "warnings");
  }
  // A copy would run the destructor a second time and add the leftover counts twice.
  Problems(const Problems&) = delete;
  Problems& operator=(const Problems&) = delete;
  void Error(std::string message) {
    // Counted whether or not the message gets listed, because errors() decides if the line parsed.
    ++errors_;
    Add(Severity::error, std::move(message));
  }
  void Warning(std::string message) { Add(Severity::warning, std::move(message)); }
  int errors() const { return errors_; }

 private:
  void Add(Severity severity, std::string message) {
    // The line's own limit is tested first, so problems past it use up none of the file's
    // allowance. With a limit of 2, an allowance of 10 and 5 errors, two are listed, 8 places
    // remain for the file and the line ends with "3 more errors". Each problem is either listed or
    // counted in one of the two places.
    if (listed_ >= most_) {
      ++(severity == Severity::error ? more_errors_ : more_warnings_);
    } else if (file_ != nullptr && !file_->Take()) {
      file_->Count(severity);
    } else {
      ++listed_;
      out_.push_back({line_, severity, std::move(message)});
    }
  }
  void Unlisted(Severity severity, int n, const char* what) {
    out_.push_back(
        {line_, severity, platform::Format("%d more %s on this line, not listed", n, what), n});
  }

  int line_;
  std::vector<LineProblem>& out_;
  Listing* file_;
  int most_;
  int errors_ = 0;
  int listed_ = 0;
  int more_errors_ = 0;
  int more_warnings_ = 0;
};

// A node on more than one line of a list: warned about on each later line.
void NoteRepeatedNode(std::map<std::uint16_t, int>& first_line, std::uint16_t node, int line,
                      Problems& p) {
  auto [it, fresh] = first_line.emplace(node, line);
  if (!fresh) {
    p.Warning(platform::Format("node @%u listed twice (first on line %d)", node, it->second));
  }
}

// What follows a ^Z is never read; said once, after the last line.
void NoteTextAfterEof(bool after_eof, const std::vector<TextLine>& lines,
                      std::vector<LineProblem>& problems) {
  if (after_eof) {
    problems.push_back({static_cast<int>(lines.size()) + 1, Severity::warning,
                        "text after the end-of-file mark (^Z) is not read"});
  }
}

// What every line of either kind must satisfy: no control codes, ended by CR LF.
void CheckLineText(const TextLine& line, Problems& p) {
  // SplitLines has already taken off the CR of a proper CR LF, so a CR met here stands somewhere
  // else. The loop ends at the first control code, which keeps binary data to one such error a
  // line instead of one a byte.
  for (std::size_t i = 0; i < line.text.size(); ++i) {
    auto b = static_cast<unsigned char>(line.text[i]);
    if (b == '\r') {
      // A file from an editor that ends its lines with CR alone reads as one long line.
      p.Error(
          platform::Format("CR without LF in column %zu: what follows it is read as part of "
                           "this line",
                           i + 1));
      break;
    }
    if (b < 0x20 || b == 0x7F) {
      p.Error(platform::Format("control character 0x%02X in column %zu", b, i + 1));
      break;
    }
  }
  // Tested before `crlf`, which is false for an unfinished last line as well and would give it the
  // wrong message.
  if (!line.ended) {
    p.Error("no line end (CR LF) after the last line");
  } else if (!line.crlf) {
    p.Error("line ends with LF alone, not CR LF");
  }
}

// A node number field: digits, and in `width` columns spaces after them. Returns 0 on error.
std::uint16_t ReadNodeField(std::string_view field, Problems& p) {
  // "12   " has two digits and a blank rest, giving 12; "12x" and an empty field are errors.
  // Callers take the returned 0 as "no usable node", which works because 0 is itself refused
  // below.
  std::size_t digits = 0;
  while (digits < field.size() && IsDigit(field[digits])) ++digits;
  std::string_view rest = field.substr(digits);
  if (digits == 0 || rest.find_first_not_of(' ') != std::string_view::npos) {
    p.Error("node '" + Excerpt(field) + "' is not a number");
    return 0;
  }
  // More than five digits are over the limit whatever they say.
  unsigned long value = digits > 5 ? 65536 : std::stoul(std::string(field.substr(0, digits)));
  if (value > 65535) {
    p.Error("node number " + Excerpt(field.substr(0, digits)) + " is over 65535");
    return 0;
  }
  if (value == 0) {
    p.Error("node number 0 is not a node (1-65535)");
    return 0;
  }
  // The value is between 1 and 65535 by now, so the cast loses nothing.
  return static_cast<std::uint16_t>(value);
}

// The node number of a node or deletion line: the five columns after the "@", or all of its
// digits when they run on past them (a number over the limit, not its first five digits).
std::uint16_t ReadLineNode(std::string_view text, std::size_t field_width, Problems& p) {
  // Counts the digits beyond the five columns too: "@123456" is refused as 123456, where reading
  // the field alone would have accepted node 12345.
  std::size_t digits = 0;
  while (1 + digits < text.size() && IsDigit(text[1 + digits])) ++digits;
  if (digits > 5) {
    p.Error("node number " + Excerpt(text.substr(1, digits)) + " is over 65535");
    return 0;
  }
  // Lines are looked up by "@<node>" as the add command writes it, without leading zeros.
  if (digits > 1 && text[1] == '0') {
    // "@00012" is refused with a message naming @12. At most five digits are left at this point,
    // so std::stoul cannot overflow. A lone "0" passes this test and is refused by ReadNodeField.
    p.Error("node number " + std::string(text.substr(1, digits)) +
            " begins with a zero: the node's line is looked for as @" +
            std::to_string(std::stoul(std::string(text.substr(1, digits)))));
    return 0;
  }
  return ReadNodeField(text.substr(1, field_width), p);
}

bool KnownSpeed(std::string_view s) {
  return std::any_of(kSpeedTable.begin(), kSpeedTable.end(),
                     [&](const SpeedEntry& e) { return e.name == s; });
}

// Searches by asking PositionMarker for each position's marker, so reading and writing share one
// definition. The marker must match in full, blanks included.
std::optional<Position> PositionOfMarker(std::string_view marker) {
  for (Position p : {Position::normal, Position::area_coordinator, Position::group_coordinator,
                     Position::net_coordinator}) {
    if (PositionMarker(p) == marker) return p;
  }
  return std::nullopt;
}

// Each identifier has one fixed position, and a blank means it is absent. `modem` must not be
// longer than kAllModemIdentifiers, since both are indexed together; ParseNode passes twelve
// columns. `first_column` counts from 0, the columns in messages from 1.
void CheckModem(std::string_view modem, std::size_t first_column, Problems& p) {
  int misplaced = 0;
  int unknown = 0;
  std::string first_misplaced;
  std::string first_unknown;
  for (std::size_t i = 0; i < modem.size(); ++i) {
    char c = modem[i];
    if (c == ' ' || c == kAllModemIdentifiers[i]) continue;
    std::size_t home = kAllModemIdentifiers.find(c);
    if (home != std::string_view::npos) {
      if (misplaced++ == 0) {
        first_misplaced = platform::Format("'%c' in column %zu belongs in position %zu", c,
                                           first_column + i + 1, home + 1);
      }
    } else if (unknown++ == 0) {
      first_unknown = "'" + Shown(std::string_view(&modem[i], 1)) +
                      platform::Format("' in column %zu", first_column + i + 1);
    }
  }
  // Only the first offender of each kind is quoted: with three misplaced identifiers the message
  // ends in " (and 2 more)".
  auto more = [](int n) {
    return n > 1 ? platform::Format(" (and %d more)", n - 1) : std::string();
  };
  if (misplaced) p.Error("modem identifiers out of position: " + first_misplaced + more(misplaced));
  if (unknown) p.Error("unknown modem identifier " + first_unknown + more(unknown));
}

// The registration field of nine columns: "[", the number, "]", blanks; a number of eight or
// more characters loses its "]" to the width.
void ReadRegistration(std::string_view field, std::size_t column, NodeListLine& out, Problems& p) {
  // Without the opening bracket nothing in the field can be told apart, so out.registration stays
  // empty.
  if (field.empty() || field[0] != '[') {
    p.Error(platform::Format("no '[' opening the registration field in column %zu", column + 1));
    return;
  }
  std::string_view inner = field.substr(1);
  std::size_t close = inner.find(']');
  // When there is no "]", `close` is npos and the number is everything after the "[". Nine columns
  // leave room for the bracket and eight characters, so seven digits still keep their "]".
  std::string_view number = inner.substr(0, close);
  if (close != std::string_view::npos &&
      inner.substr(close + 1).find_first_not_of(' ') != std::string_view::npos) {
    p.Error("registration field '" + Shown(field) + "' has text after its ']'");
  }
  // Stored before the digit check, so that a comparison can show a faulty number as well.
  out.registration = std::string(number);
  // Empty, or the one blank an all-blank number keeps, stand for no number.
  if (number.empty() || number == " ") return;
  if (!AllDigits(number)) p.Error("registration '" + Shown(number) + "' is not digits");
}

// In "@123     ." the node takes columns 2 to 6 with its padding, three blanks follow, and the dot
// is at index 9. ParseNodeLine calls this only for text that starts with "@" and contains a dot.
bool ParseDeletion(std::string_view text, NodeListLine& out, Problems& p) {
  out.deletion = true;
  // "@" + node left in 5 columns + three blanks + "." : the dot stands in the tenth column.
  std::size_t dot = text.find('.');
  // The dot is at index 1 or later because "@" comes first, so dot - 1 cannot wrap. "@12." has its
  // dot at index 3: two columns are read as node 12, and the error below then names column 4.
  out.node = ReadLineNode(text, std::min<std::size_t>(5, dot - 1), p);
  // With the dot in its column the line is long enough to read the blanks before it.
  if (dot != 9 || text.substr(6, 3) != "   ") {
    p.Error(platform::Format("deletion line: the dot must stand in column 10, not %zu", dot + 1));
  } else if (text.size() > 10) {
    p.Error("deletion line: text after the dot");
  }
  return p.errors() == 0;
}

// Reads a fixed-column piece with its bounds checked. On failure `piece` keeps its old value, so
// callers must not go on to use it.
struct Cursor {
  std::string_view text;
  Problems& p;
  // The piece [at, at + n); an error naming `what` when the line ends before it.
  bool Take(std::size_t at, std::size_t n, const char* what, std::string_view& piece) {
    if (text.size() < at + n) {
      p.Error(platform::Format("line ends before the %s (column %zu)", what, at + 1));
      return false;
    }
    piece = text.substr(at, n);
    return true;
  }
};

// Walks the columns from left to right. A wrong value is reported and reading goes on, since the
// later columns are still where they should be; a line that ends too early stops it. Fields read
// before that stay in `out`, even when the result is false.
bool ParseNode(std::string_view text, NodeListLine& out, Problems& p) {
  Cursor c{text, p};
  std::string_view piece;
  if (!c.Take(1, 5, "end of the node number", piece)) {
    // Even a line this short may hold a node number. Keeping it lets the line take part in the
    // search for repeated nodes and in the comparison.
    out.node = ReadNodeField(text.substr(1), p);
    return false;
  }
  out.node = ReadLineNode(text, 5, p);
  if (!c.Take(6, 5, "position marker", piece)) return false;
  if (auto pos = PositionOfMarker(piece)) {
    out.position = *pos;
  } else {
    p.Error("unknown position marker '" + Shown(piece) + "' in columns 7-11");
  }
  if (!c.Take(11, 1, "'*'", piece)) return false;
  if (piece != "*") p.Error("no '*' before the phone number in column 12");
  if (!c.Take(12, 12, "end of the phone number", piece)) {
    // Take has already reported the line's early end; this adds the part of the phone number that
    // is there.
    p.Error("phone '" + Shown(text.substr(12)) + "' is not ddd-ddd-dddd");
    return false;
  }
  out.phone = std::string(piece);
  if (!IsNodeLinePhone(piece)) p.Error("phone '" + Shown(piece) + "' is not ddd-ddd-dddd");
  if (!c.Take(24, 2, "speed", piece)) return false;
  if (piece != " #") p.Error("no ' #' before the speed in columns 25-26");
  // The speed is the first field without a fixed width. It runs to the next blank, and the columns
  // after it are counted from that blank.
  std::size_t speed_end = text.find(' ', 26);
  if (speed_end == std::string_view::npos) {
    out.speed = std::string(text.substr(26));
    if (!KnownSpeed(out.speed)) p.Error("unknown speed '" + Excerpt(out.speed) + "'");
    p.Error("line ends after the speed");
    return false;
  }
  out.speed = std::string(text.substr(26, speed_end - 26));
  if (!KnownSpeed(out.speed)) p.Error("unknown speed '" + Excerpt(out.speed) + "'");
  // Everything after the speed moves with the length of its name.
  std::size_t modem_at = speed_end + 1;
  // With a speed of four characters the blank is at index 30, the modem identifiers start at 31,
  // the blank after them is at 43, the registration field starts at 44 and the name's opening
  // quote is at 53.
  if (!c.Take(modem_at, 12, "end of the modem identifiers", piece)) return false;
  out.modem = std::string(piece);
  CheckModem(piece, modem_at, p);
  if (!c.Take(modem_at + 12, 1, "registration field", piece)) return false;
  if (piece != " ") {
    p.Error(platform::Format("no blank after the modem identifiers in column %zu", modem_at + 13));
  }
  std::size_t reg_at = modem_at + 13;
  if (!c.Take(reg_at, 9, "end of the registration field", piece)) {
    // A cut-off field is still read as far as it goes, so its number reaches `out` and its own
    // faults are reported too.
    ReadRegistration(text.substr(reg_at), reg_at, out, p);
    return false;
  }
  ReadRegistration(piece, reg_at, out, p);
  std::size_t name_at = reg_at + 9;
  if (text.size() <= name_at || text[name_at] != '"') {
    p.Error(platform::Format("name not quoted: no '\"' in column %zu", name_at + 1));
    if (text.size() > name_at) out.name = std::string(text.substr(name_at));
    return false;
  }
  // The length test keeps a single quote from serving as both the opening and the closing one.
  if (text.size() < name_at + 2 || text.back() != '"') {
    out.name = std::string(text.substr(name_at + 1));
    p.Error("name not quoted: no '\"' at the end of the line");
  } else {
    // Leaves out both quotes: with the opening quote at index 53 and a line of 60 characters, the
    // name has 60 - 53 - 2 = 5 characters.
    out.name = std::string(text.substr(name_at + 1, text.size() - name_at - 2));
    if (out.name.find('"') != std::string::npos) {
      p.Error("name holds a '\"', which ends it early for whoever reads the line");
    }
  }
  if (out.name.size() > kMaxSystemNameLength) {
    p.Error(platform::Format("name longer than 40 characters (%zu)", out.name.size()));
  }
  return p.errors() == 0;
}

// The choice for an ordinary node is two blanks, which would be invisible in a list of changes, so
// a word takes its place.
std::string PositionText(Position p) {
  std::string_view choice = PositionChoice(p);
  return choice == "  " ? "normal" : std::string(choice);
}

// Decimal costs compare by value: "1", "1.0" and "01.00" are the same.
std::string NormalCost(std::string_view cost) {
  // Trailing zeros go only when there is a dot, so "10" stays "10". "01.00" becomes "01" and then
  // "1", ".5" becomes "0.5", and ".0" is stripped to nothing and comes back as "0".
  std::string s(cost);
  std::size_t dot = s.find('.');
  if (dot != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  std::size_t lead = 0;
  while (lead + 1 < s.size() && s[lead] == '0' && s[lead + 1] != '.') ++lead;
  s.erase(0, lead);
  if (s.empty() || s[0] == '.') s.insert(0, "0");
  return s;
}

// Digits with at most one dot and a digit on at least one side of it: "5", "5." and ".5" pass,
// while "", "." and "1.2.3" do not. Signs and exponents are refused, which NormalCost relies on.
bool IsDecimal(std::string_view s) {
  std::size_t dot = s.find('.');
  std::string_view whole = s.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  bool whole_ok = whole.empty() || AllDigits(whole);
  bool frac_ok = frac.empty() || AllDigits(frac);
  return whole_ok && frac_ok && (!whole.empty() || !frac.empty()) &&
         frac.find('.') == std::string_view::npos;
}

}  // namespace

bool IsNodeLinePhone(std::string_view phone) {
  if (phone.size() != 12) return false;
  for (std::size_t i = 0; i < 12; ++i) {
    bool dash = i == 3 || i == 7;
    if (dash ? phone[i] != '-' : !IsDigit(phone[i])) return false;
  }
  return true;
}

// Looks at the base name alone and ignores case, so "connect.3" in any directory is a connect
// list. The extension is not checked here.
std::optional<ListKind> ListKindFromName(std::string_view path) {
  std::string name = platform::AsciiUpper(platform::DosBaseName(path));
  if (name.rfind("BBSLIST.", 0) == 0) return ListKind::node_list;
  if (name.rfind("CONNECT.", 0) == 0) return ListKind::connect_list;
  return std::nullopt;
}

// The lines are views into `bytes`, not copies, so the buffer must outlive them. Lines are
// numbered from 1, and empty ones are kept so that the numbers match what an editor shows.
std::vector<TextLine> SplitLines(std::string_view bytes, bool* text_after_eof) {
  if (text_after_eof) *text_after_eof = false;
  std::size_t eof = bytes.find('\x1A');
  if (eof != std::string_view::npos) {
    // More ^Z after it (a file padded to a record's size) is no text.
    if (text_after_eof) {
      *text_after_eof = bytes.find_first_not_of('\x1A', eof) != std::string_view::npos;
    }
    bytes = bytes.substr(0, eof);
  }
  std::vector<TextLine> lines;
  std::size_t at = 0;
  int number = 0;
  while (at < bytes.size()) {
    TextLine l;
    l.number = ++number;
    std::size_t lf = bytes.find('\n', at);
    if (lf == std::string_view::npos) {
      l.text = bytes.substr(at);
      at = bytes.size();
    } else {
      l.ended = true;
      std::size_t end = lf;
      // `end > at` keeps an empty line from looking at the byte before it, which belongs to the
      // previous line or, at the very start, lies outside the buffer.
      if (end > at && bytes[end - 1] == '\r') {
        l.crlf = true;
        --end;
      }
      l.text = bytes.substr(at, end - at);
      at = lf + 1;
    }
    lines.push_back(l);
  }
  return lines;
}

namespace {

// Resets `out` first, so nothing is left over from an earlier line. True needs a line without a
// single error, including those in its control codes, line end and length.
bool ParseNodeLine(const TextLine& line, NodeListLine& out, Problems& p) {
  out = NodeListLine{};
  out.line = line.number;
  CheckLineText(line, p);
  std::string_view text = line.text;
  if (text.size() > kMaxNodeLineLength) {
    p.Error(platform::Format("line too long (%zu characters, at most %zu)", text.size(),
                             kMaxNodeLineLength));
  }
  if (text.empty()) {
    p.Error("empty line, no '@'");
    return false;
  }
  if (text[0] != '@') {
    p.Error("no '@' at the start of the line");
    return false;
  }
  // A dot alone does not make a deletion, since a system's name may contain one. A line with a "*"
  // or a quote is judged as a node line, so a damaged one gets messages about its own fields.
  bool deletion = text.find('*') == std::string_view::npos &&
                  text.find('"') == std::string_view::npos &&
                  text.find('.') != std::string_view::npos;
  bool ok = deletion ? ParseDeletion(text, out, p) : ParseNode(text, out, p);
  return ok && p.errors() == 0;
}

// `listing` is taken by value, so each check starts with its own allowance. `lines` may be null
// when only the problems matter.
std::vector<LineProblem> CheckNodeLines(std::string_view bytes, std::vector<NodeListLine>* lines,
                                        Listing listing) {
  std::vector<LineProblem> problems;
  bool after_eof = false;
  std::vector<TextLine> text_lines = SplitLines(bytes, &after_eof);
  std::map<std::uint16_t, int> first_line;
  for (const TextLine& tl : text_lines) {
    NodeListLine l;
    Problems p(tl.number, problems, &listing);
    ParseNodeLine(tl, l, p);
    // Only lines without a usable node are left out. Those with other errors, and repeats of a
    // node, are passed on in file order, because the comparison applies them one after the other.
    if (l.node == 0) continue;
    NoteRepeatedNode(first_line, l.node, tl.number, p);
    if (lines) lines->push_back(l);
  }
  listing.Close(problems);
  NoteTextAfterEof(after_eof, text_lines, problems);
  return problems;
}

// Reads "@<node>" followed by "<node>=<cost>" pairs separated by one or more blanks. A bad link is
// reported and skipped while the rest of the line is kept. A line may hold very many links, so its
// problems have a limit of their own besides the file's.
std::vector<LineProblem> CheckConnectLines(std::string_view bytes, std::vector<ConnectLine>* lines,
                                           Listing listing) {
  std::vector<LineProblem> problems;
  bool after_eof = false;
  std::vector<TextLine> text_lines = SplitLines(bytes, &after_eof);
  std::map<std::uint16_t, int> first_line;
  // The line each node was last linked to on: a link seen on this one is listed twice.
  std::vector<int> linked_on(65536, 0);
  for (const TextLine& tl : text_lines) {
    Problems p(tl.number, problems, &listing, kMostListedLineProblems);
    CheckLineText(tl, p);
    std::string_view text = tl.text;
    std::vector<std::string_view> tokens;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t start = text.find_first_not_of(' ', at);
      if (start == std::string_view::npos) break;
      std::size_t end = text.find(' ', start);
      if (end == std::string_view::npos) end = text.size();
      tokens.push_back(text.substr(start, end - start));
      at = end;
    }
    if (text.empty()) {
      p.Error("empty line, no '@'");
      continue;
    }
    if (text[0] != '@') {
      p.Error("no '@' at the start of the line");
      continue;
    }
    ConnectLine cl;
    cl.line = tl.number;
    // The tests above guarantee that the text starts with "@", so there is at least one token. A
    // blank straight after the "@" leaves an empty field, which is reported as not a number.
    cl.node = ReadNodeField(tokens[0].substr(1), p);
    if (tokens.size() == 1) p.Warning("no links after the node");
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      std::string_view t = tokens[i];
      // Splits at the first "=", so "12=3=4" has the cost "3=4" and fails the decimal test.
      std::size_t eq = t.find('=');
      if (eq == std::string_view::npos) {
        p.Error("link '" + Excerpt(t) + "' is not <node>=<cost>");
        continue;
      }
      // The node is read before the cost is judged, so a link wrong in both gets both messages.
      std::uint16_t to = ReadNodeField(t.substr(0, eq), p);
      std::string_view cost = t.substr(eq + 1);
      if (!IsDecimal(cost)) {
        p.Error("cost '" + Excerpt(cost) + "' of the link to " + Excerpt(t.substr(0, eq)) +
                " is not a decimal");
        continue;
      }
      if (to == 0) continue;
      if (to == cl.node) p.Warning(platform::Format("@%u links to itself", to));
      if (linked_on[to] == tl.number) {
        p.Warning(platform::Format("link to @%u listed twice", to));
      }
      linked_on[to] = tl.number;
      // A link to the node itself or one listed twice is only warned about and still stored;
      // DiffConnectList later keeps the first of the repeats.
      cl.links.push_back({to, std::string(cost)});
    }
    if (cl.node == 0) continue;
    NoteRepeatedNode(first_line, cl.node, tl.number, p);
    if (lines) lines->push_back(std::move(cl));
  }
  listing.Close(problems);
  NoteTextAfterEof(after_eof, text_lines, problems);
  return problems;
}

}  // namespace

// Works without a file listing or a line limit, so every problem of the line is added to
// `problems`.
bool ParseNodeListLine(const TextLine& line, NodeListLine& out,
                       std::vector<LineProblem>& problems) {
  Problems p(line.number, problems);
  return ParseNodeLine(line, out, p);
}

std::vector<LineProblem> CheckNodeList(std::string_view bytes, std::vector<NodeListLine>* lines) {
  return CheckNodeLines(bytes, lines, Listing(kMostListedProblems));
}

std::vector<LineProblem> CheckConnectList(std::string_view bytes, std::vector<ConnectLine>* lines) {
  return CheckConnectLines(bytes, lines, Listing(kMostListedProblems));
}

std::vector<LineProblem> CheckListBytes(ListKind kind, std::string_view bytes) {
  return kind == ListKind::node_list ? CheckNodeList(bytes) : CheckConnectList(bytes);
}

// Replays the update on a copy of the list, so each line is judged against what the earlier ones
// left. Deleting a node and then listing it again gives a deletion and an addition, not a change.
// The update's lines must be in file order.
NodeListDiff DiffNodeList(std::string_view current, const std::vector<NodeListLine>& update,
                          std::string_view current_name) {
  // What the list holds for each node as the update's lines before have left it, and the update
  // line that put it there (0 for the list's own line): the nodes apply the lines in order.
  struct Held {
    NodeListLine line;
    int from_update = 0;
  };
  std::map<std::uint16_t, Held> have;
  std::map<std::uint16_t, int> deleted_on;
  // The list's own problems are not the update's: only counted, never kept.
  std::vector<LineProblem> ignored;
  // With an allowance of 0 every problem is counted in `none`, and `ignored` stays empty.
  Listing none(0);
  for (const TextLine& tl : SplitLines(current)) {
    NodeListLine l;
    Problems p(tl.number, ignored, &none);
    ParseNodeLine(tl, l, p);
    // emplace keeps the first of several lines for a node. Deletion lines in the current list are
    // passed over, as they describe no system.
    if (l.node != 0 && !l.deletion) have.emplace(l.node, Held{l, 0});
  }
  NodeListDiff diff;
  for (const NodeListLine& u : update) {
    auto it = have.find(u.node);
    if (u.deletion) {
      if (it != have.end()) {
        // The name comes from the held line, because a deletion line has none. It has to be read
        // before the erase.
        diff.changes.push_back({ChangeKind::deleted, u.line, u.node, it->second.line.name, {}});
        have.erase(it);
        deleted_on[u.node] = u.line;
      } else if (auto gone = deleted_on.find(u.node); gone != deleted_on.end()) {
        diff.warnings.push_back({u.line, Severity::warning,
                                 platform::Format("deletion of @%u, which line %d deleted already",
                                                  u.node, gone->second)});
      } else {
        diff.warnings.push_back(
            {u.line, Severity::warning,
             platform::Format("deletion of @%u, which %.*s does not list", u.node,
                              static_cast<int>(current_name.size()), current_name.data())});
      }
      continue;
    }
    if (it == have.end()) {
      diff.changes.push_back({ChangeKind::added, u.line, u.node, u.name, {}});
      have.emplace(u.node, Held{u, u.line});
      continue;
    }
    // Refers to the held line itself, so the comparisons must be finished before that line is
    // replaced below.
    const NodeListLine& o = it->second.line;
    std::vector<std::string> fields;
    auto field = [&](const char* what, const std::string& a, const std::string& b) {
      if (a != b) fields.push_back(std::string(what) + " " + Shown(a) + " -> " + Shown(b));
    };
    field("position", PositionText(o.position), PositionText(u.position));
    field("phone", o.phone, u.phone);
    field("speed", o.speed, u.speed);
    field("modem", "\"" + o.modem + "\"", "\"" + u.modem + "\"");
    field("registration", "[" + o.registration + "]", "[" + u.registration + "]");
    field("name", "\"" + o.name + "\"", "\"" + u.name + "\"");
    if (!fields.empty()) {
      diff.changes.push_back({ChangeKind::changed, u.line, u.node, u.name, std::move(fields)});
      // A later line for the same node is then compared with this one, no longer with the list's.
      it->second = Held{u, u.line};
    } else if (it->second.from_update == 0) {
      // The list's line is counted once: a repeat of it, like a repeat of any earlier update
      // line, changes nothing, and its warning says so.
      ++diff.unchanged;
      it->second.from_update = u.line;
    }
  }
  return diff;
}

// Both texts are taken as complete lists: a link that is only in `current` counts as dropped.
// Added and re-priced links come first, the dropped ones after them, each run ordered by node and
// then by linked node.
std::vector<LinkChange> DiffConnectList(std::string_view current, std::string_view update) {
  // Each list's links sorted by node and link, a link listed twice kept where it comes first:
  // two sorted runs compared in one pass, as a list of a million links needs.
  struct Links {
    std::vector<ConnectLine> lines;
    // (from << 16 | to) << 32 | the link's place in `costs`
    std::vector<std::uint64_t> sorted;
    // Points at strings inside `lines`, which must not change once this is filled. Moving a Links
    // keeps the pointers good because the vector's storage moves along; a copy would still point
    // into the original.
    std::vector<const std::string*> costs;
    static std::uint32_t Key(std::uint64_t entry) {
      return static_cast<std::uint32_t>(entry >> 32);
    }
    const std::string& Cost(std::uint64_t entry) const { return *costs[entry & 0xFFFFFFFFu]; }
  };
  auto links = [](std::string_view bytes) {
    Links out;
    // Their problems are the check's to report: only counted here.
    CheckConnectLines(bytes, &out.lines, Listing(0));
    for (const ConnectLine& l : out.lines) {
      for (const ConnectLink& k : l.links) {
        const std::uint64_t key = static_cast<std::uint64_t>(l.node) << 16 | k.to;
        // The first link, from node 1 to node 2, has the key 0x00010002 and the entry
        // 0x0001000200000000. The place must fit the low 32 bits, or it would spill into the key.
        out.sorted.push_back(key << 32 | out.costs.size());
        out.costs.push_back(&k.cost);
      }
    }
    // Plain integer order sorts by key first and by place second, so entries with equal keys stand
    // in file order and std::unique keeps the one listed first.
    std::sort(out.sorted.begin(), out.sorted.end());
    out.sorted.erase(std::unique(out.sorted.begin(), out.sorted.end(),
                                 [](std::uint64_t a, std::uint64_t b) {
                                   return Links::Key(a) == Links::Key(b);
                                 }),
                     out.sorted.end());
    return out;
  };
  const Links old_links = links(current);
  const Links new_links = links(update);
  // The key's upper 16 bits are the node and its lower 16 bits the node it links to.
  const auto from = [](std::uint64_t e) { return static_cast<std::uint16_t>(Links::Key(e) >> 16); };
  const auto to = [](std::uint64_t e) { return static_cast<std::uint16_t>(Links::Key(e)); };
  std::vector<LinkChange> changes;
  // Moves only forward, which is enough because both runs are sorted by the same key.
  auto o = old_links.sorted.begin();
  for (std::uint64_t n : new_links.sorted) {
    while (o != old_links.sorted.end() && Links::Key(*o) < Links::Key(n)) ++o;
    const std::string& cost = new_links.Cost(n);
    if (o == old_links.sorted.end() || Links::Key(*o) != Links::Key(n)) {
      changes.push_back({LinkChangeKind::added, from(n), to(n), "", cost});
    } else if (NormalCost(old_links.Cost(*o)) != NormalCost(cost)) {
      changes.push_back({LinkChangeKind::repriced, from(n), to(n), old_links.Cost(*o), cost});
    }
  }
  // A second pass with the roles exchanged: an old link whose key the update lacks is dropped.
  auto n = new_links.sorted.begin();
  for (std::uint64_t l : old_links.sorted) {
    while (n != new_links.sorted.end() && Links::Key(*n) < Links::Key(l)) ++n;
    if (n == new_links.sorted.end() || Links::Key(*n) != Links::Key(l)) {
      changes.push_back({LinkChangeKind::dropped, from(l), to(l), old_links.Cost(l), ""});
    }
  }
  return changes;
}

std::string PendingLinesWarning(int lines, int group) {
  return platform::Format("Accepting replaces your %d pending lines for group %d", lines, group);
}

// The lines SplitLines would give, counted without keeping them.
std::size_t CountLines(std::string_view bytes) {
  // Must cut and count as SplitLines does. Without a ^Z, find gives npos and the text stays whole.
  // "a\nb" has one LF and an unfinished line, making 2; "a\n" makes 1.
  bytes = bytes.substr(0, bytes.find('\x1A'));
  const auto ends = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  return ends + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
}

// The body is built first, as the totals in the summary line are known only at the end. The result
// starts with the summary, then the warning about pending lines if there is one, then the body.
// Missing contents are empty optionals, which differ from a file that exists but is empty.
std::vector<ReportLine> BuildGcUpdateReport(const GcUpdateFiles& f) {
  const int g = f.group;
  std::vector<ReportLine> body;
  int errors = 0;
  int lines = 0;
  int added = 0;
  int changed = 0;
  int deleted = 0;
  auto add = [&](ReportRole role, std::string text) { body.push_back({role, std::move(text)}); };
  auto problems = [&](const std::vector<LineProblem>& list) {
    for (const LineProblem& p : list) {
      // Adds the entry's count, not 1, so an entry for 12 unlisted errors raises the total by 12.
      // Warnings are shown but not totalled.
      if (p.severity == Severity::error) errors += p.count;
      add(p.severity == Severity::error ? ReportRole::error : ReportRole::warning,
          (p.line > 0 ? platform::Format("  line %d: ", p.line) : std::string("  ")) + p.message);
    }
  };

  // Counts the lines before any are parsed, so an oversized file costs little. It adds one error
  // and skips the comparison too: zero changes in the summary then mean that none were looked for.
  const auto too_long = [&](std::size_t count, const char* what) {
    if (count <= kMostCheckedLines) return false;
    ++errors;
    add(ReportRole::error, platform::Format("  %zu lines, more than any %s holds: not checked line "
                                            "by line",
                                            count, what));
    return true;
  };

  if (f.update_list) {
    const std::string current_name = BbsListName(g);
    const std::size_t count = CountLines(*f.update_list);
    lines = static_cast<int>(count);
    add(ReportRole::heading, BbsListName(g + GcUpdateOffset) + ":");
    if (!too_long(count, "node list")) {
      std::vector<NodeListLine> parsed;
      problems(CheckNodeList(*f.update_list, &parsed));
      // Nodes the directory places in another group.
      std::map<std::uint16_t, std::uint8_t> group_of;
      for (const packet::NodeRecord& r : f.nodes) group_of.emplace(r.node_number, r.group);
      for (const NodeListLine& l : parsed) {
        auto it = group_of.find(l.node);
        // A node the directory does not know gets no warning, since it may be new. Deletion lines
        // are checked like the others.
        if (it != group_of.end() && it->second != g) {
          add(ReportRole::warning,
              platform::Format("  line %d: @%u is a node of group %u in BBSDATA.NET", l.line,
                               l.node, it->second));
        }
      }
      if (!f.current_list) {
        add(ReportRole::note,
            "  " + current_name + " does not exist; every system counts as added");
      }
      // A missing list is compared as an empty one, so systems count as added and a deletion
      // brings a warning that its node is not listed.
      NodeListDiff diff = DiffNodeList(f.current_list.value_or(""), parsed, current_name);
      problems(diff.warnings);
      for (const NodeListChange& c : diff.changes) {
        std::string who = platform::Format("@%u \"", c.node) + Shown(c.name) + "\"";
        switch (c.kind) {
          case ChangeKind::added:
            ++added;
            add(ReportRole::change, platform::Format("  line %d: added ", c.line) + who);
            break;
          case ChangeKind::deleted:
            ++deleted;
            add(ReportRole::change, platform::Format("  line %d: deleted ", c.line) + who);
            break;
          case ChangeKind::changed: {
            ++changed;
            std::string text = platform::Format("  line %d: changed ", c.line) + who + ":";
            for (std::size_t i = 0; i < c.fields.size(); ++i) {
              text += (i ? ", " : " ") + c.fields[i];
            }
            add(ReportRole::change, text);
            break;
          }
        }
      }
      if (diff.unchanged > 0) {
        add(ReportRole::note, platform::Format("  %d lines as %s already has them", diff.unchanged,
                                               current_name.c_str()));
      }
    }
  }

  int links_added = 0;
  int links_dropped = 0;
  int links_repriced = 0;
  // Unlike the node list, which is applied line by line, the connect update is compared as a whole
  // list, so each link it leaves out is reported as dropped.
  if (f.update_connect) {
    add(ReportRole::heading, ConnectName(g + GcUpdateOffset) + ":");
    if (!too_long(CountLines(*f.update_connect), "connect list")) {
      problems(CheckConnectList(*f.update_connect));
      if (!f.current_connect) {
        add(ReportRole::note,
            "  " + ConnectName(g) + " does not exist; every link counts as added");
      }
      for (const LinkChange& c :
           DiffConnectList(f.current_connect.value_or(""), *f.update_connect)) {
        std::string link = platform::Format("  link @%u -> @%u ", c.from, c.to);
        switch (c.kind) {
          case LinkChangeKind::added:
            ++links_added;
            add(ReportRole::change, link + "added, cost " + c.new_cost);
            break;
          case LinkChangeKind::dropped:
            ++links_dropped;
            add(ReportRole::change, link + "dropped (cost was " + c.old_cost + ")");
            break;
          case LinkChangeKind::repriced:
            ++links_repriced;
            add(ReportRole::change, link + "re-priced " + c.old_cost + " -> " + c.new_cost);
            break;
        }
      }
    }
  }
  if (!f.update_list && !f.update_connect) {
    add(ReportRole::note, platform::Format("  No update from GC-%d", g));
  }

  std::vector<ReportLine> report;
  std::string summary =
      platform::Format("GC-%d: %d lines, %d added, %d changed, %d deleted, %d errors", g, lines,
                       added, changed, deleted, errors);
  if (f.update_connect) {
    summary += platform::Format("; links: %d added, %d dropped, %d re-priced", links_added,
                                links_dropped, links_repriced);
  }
  report.push_back({ReportRole::summary, summary});
  // Only a node-list update takes the place of what is pending.
  if (f.update_list && f.pending_list) {
    int pending = static_cast<int>(CountLines(*f.pending_list));
    // An empty pending file loses nothing by being replaced, so it brings no warning.
    if (pending > 0) report.push_back({ReportRole::pending, PendingLinesWarning(pending, g)});
  }
  // Moves the texts instead of copying them; `body` must not be used afterwards.
  report.insert(report.end(), std::make_move_iterator(body.begin()),
                std::make_move_iterator(body.end()));
  return report;
}

// On failure `out` is empty and `error` holds a message starting with the path. `missing` lets the
// caller tell a file that is not there from one that could not be read.
bool ReadListFile(std::string_view dos_path, std::string& out, bool& missing, std::string& error) {
  missing = false;
  out.clear();
  platform::HostPath hp = platform::ResolveDosPath(dos_path);
  if (!hp.ok) {
    error = std::string(dos_path) + ": " + hp.error;
    return false;
  }
  platform::Bytes bytes;
  platform::FileFailure why;
  std::string read_error;
  if (!platform::ReadWholeFileAtMost(dos_path, kMaxListFileSize, bytes, read_error, &why)) {
    // Worded here: the check names the list as it was given, and a list too large its size.
    error = std::string(dos_path) + ": ";
    using Step = platform::FileFailure::Step;
    if (why.step == Step::open && why.code == EFBIG) {
      error += ListKindFromName(dos_path) == ListKind::connect_list ? "too large for a connect list"
                                                                    : "too large for a node list";
      struct stat st {};
      // The size only adds detail, so if stat fails the message goes out without it.
      if (::stat(hp.path.c_str(), &st) == 0) {
        error += " (" + platform::Thousands(static_cast<std::uint64_t>(st.st_size)) + " bytes)";
      }
    } else if (why.not_ordinary()) {
      error += "not an ordinary file";
    } else {
      // Only an open that finds no such file counts as missing. A failure while reading, or a
      // refused open, must not pass for an absent list.
      missing = why.step == Step::open && why.code == ENOENT;
      error += std::strerror(why.code);
    }
    return false;
  }
  out.assign(bytes.begin(), bytes.end());
  return true;
}

// Any of the five lists may be absent, which leaves its slot empty; any other failure stops at
// once with `error` set. Names are appended directly to `network_dir`, so it must end in its
// separator.
bool ReadGcUpdateFiles(const std::string& network_dir, int group, GcUpdateFiles& out,
                       std::string& error) {
  out = GcUpdateFiles{};
  out.group = group;
  auto read = [&](const std::string& name, std::optional<std::string>& slot) {
    std::string text;
    bool missing = false;
    if (ReadListFile(network_dir + name, text, missing, error)) {
      slot = std::move(text);
      return true;
    }
    // A missing file counts as read, and the slot stays empty to show it.
    return missing;
  };
  if (!read(BbsListName(group + GcUpdateOffset), out.update_list) ||
      !read(BbsListName(group), out.current_list) ||
      !read(BbsListName(group + PendingUpdateOffset), out.pending_list) ||
      !read(ConnectName(group + GcUpdateOffset), out.update_connect) ||
      !read(ConnectName(group), out.current_connect)) {
    return false;
  }
  std::string dir_error;
  // The node directory serves only for the warnings about nodes of another group. If it cannot be
  // read the report is still made, just without them, so this is no failure.
  if (!packet::ReadNodeDirectory(network_dir, out.nodes, dir_error)) out.nodes.clear();
  // ReadListFile sets a message for a missing file as well, and that must not be left behind on
  // success.
  error.clear();
  return true;
}

// Returns 0 when nothing was found, 1 when a list has a problem, warnings included, and 2 when no
// file was named, a name is of neither kind or a file could not be read. One bad file does not
// keep the others from being checked.
int RunCheckList(const std::vector<std::string>& files, platform::OutputPort& out,
                 platform::OutputPort& errors) {
  if (files.empty()) {
    errors.Write("korvex --check-list: name at least one BBSLIST.* or CONNECT.* file\n");
    return 2;
  }
  int status = 0;
  for (const std::string& file : files) {
    std::optional<ListKind> kind = ListKindFromName(file);
    // The group list shares the node lists' name; a glob over BBSLIST.* brings it along.
    if (platform::AsciiUpper(platform::DosBaseName(file)) == "BBSLIST.0") {
      errors.Write(Shown(file) + ": the group list, not a node list; not checked\n");
      continue;
    }
    if (!kind) {
      errors.Write(Shown(file) + ": not a BBSLIST.* or CONNECT.* file\n");
      status = 2;
      continue;
    }
    std::string bytes;
    bool missing = false;
    std::string error;
    if (!ReadListFile(file, bytes, missing, error)) {
      errors.Write(Shown(error) + "\n");
      status = 2;
      continue;
    }
    // The name is the command line's, in the locale's characters already: it goes out as
    // given, so the line leads back to the file; the message is code page 437 text.
    const std::string name = Shown(file);
    for (const LineProblem& p : CheckListBytes(*kind, bytes)) {
      out.WriteAscii(name);
      // The file as a whole has no line to lead to.
      out.Write((p.line > 0 ? platform::Format(":%d: ", p.line) : std::string(": ")) +
                (p.severity == Severity::warning ? "warning: " : "") + p.message + "\n");
      // Raises the status only from 0, so a 2 from an earlier file is not lowered to 1.
      if (status == 0) status = 1;
    }
  }
  return status;
}

}  // namespace nodelist
