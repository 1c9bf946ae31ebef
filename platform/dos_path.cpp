#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/locale_text.h"

namespace platform {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::vector<std::string> SplitComponents(std::string_view rest) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : rest) {
    if (IsSeparator(c)) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A name read as Latin-1, the way some copying tools turn code page 437 names, in code page
// 437; empty when a byte has no code page 437 glyph.
std::string Latin1AsCp437(std::string_view name) {
  std::string out;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    const std::optional<std::uint8_t> code = Cp437FromUnicode(byte);
    if (!code) return {};
    out += static_cast<char>(*code);
  }
  return out;
}

// How well a Linux name spells a name in code page 437 (typed, or from the command line)
// without regard to case: 1 as UTF-8 text, 2 as the raw bytes of a copy from a FAT disk, 3 as
// Latin-1; 0 when it does not. Only a name that is not UTF-8 is read the other two ways.
int CharsetMatch(std::string_view entry, std::string_view cp437_name) {
  if (IsAscii(cp437_name) || IsAscii(entry)) return 0;
  const std::string wanted = Cp437UpperText(cp437_name);
  const Cp437Text t = ToCp437(entry, "UTF-8");
  if (t.ok) return Cp437UpperText(t.bytes) == wanted ? 1 : 0;
  if (t.missing != 0) return 0;
  if (Cp437UpperText(entry) == wanted) return 2;
  const std::string latin1 = Latin1AsCp437(entry);
  return !latin1.empty() && Cp437UpperText(latin1) == wanted ? 3 : 0;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// A component as FindEntry is given it beside its directory.
std::string JoinedFor(const std::string& base, const std::string& part) {
  return base.empty() ? part : (base == "/" ? "/" + part : Join(base, part));
}

std::string Folded(std::string_view name) {
  std::string f(name);
  for (char& c : f) c = AsciiUpper(c);
  return f;
}

// What a directory held when it was last read: the first entry in directory order for each
// spelling without regard to case. It stands while the directory's stat is the same. A name
// that was looked for and missing is remembered with the spelling handed out for it, since the
// program may create it under that spelling within the timestamps' resolution.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};
  std::unordered_map<std::string, unsigned char> exact;  // with the entry's type (DT_REG ...)
  std::unordered_map<std::string, std::string> names;
  std::unordered_map<std::string, std::string> handed_out;
  std::int64_t checked_ms = 0;  // when its stat was last compared
  std::int64_t read_ms = 0;     // when the directory was last read
  // The directory's timestamps were old enough when it was read that any change since shows in
  // its stat. Until then a change within their tick (a second on ext2, two on FAT) may not, and
  // the directory is read again once the listing is no longer fresh.
  bool settled = false;
};

// A fresh listing answers for a name it holds without another stat. A change another program
// makes within that time is missed only as it would be had it come a moment later; what this
// program changes itself, or a program it runs, forgets the listings.

std::unordered_map<std::string, Listing>& Listings() {
  static std::unordered_map<std::string, Listing> listings;
  return listings;
}

// Bumped whenever a kept listing is read again, dropped or forgotten: what was answered from it
// before no longer stands.
std::uint64_t g_listings_generation = 0;

// Whole paths last resolved to a name a kept listing holds, with that listing: answered again
// without a lookup while the listing is fresh and unchanged.
struct KnownPath {
  std::string host;
  const Listing* listing = nullptr;
  std::uint64_t generation = 0;
  bool ordinary = false;
};
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
std::unordered_map<std::string, KnownPath, TextHash, std::equal_to<>>& KnownPaths() {
  static std::unordered_map<std::string, KnownPath, TextHash, std::equal_to<>> known;
  return known;
}

// Directory parts of paths as resolved: the base and the components, to the host directory.
std::unordered_map<std::string, std::string>& ResolvedDirectories() {
  static std::unordered_map<std::string, std::string> resolved;
  return resolved;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Unchanged(const Listing& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && l.size == st.st_size &&
         SameTime(l.mtime, st.st_mtim) && SameTime(l.ctime, st.st_ctim);
}

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

Listing* CurrentListing(const std::string& dir) {
  const std::string& where = dir.empty() ? std::string(".") : dir;
  const std::int64_t seen_ns = WallClockNs();
  struct stat st {};
  if (::stat(where.c_str(), &st) != 0) {
    if (Listings().erase(where) != 0) ++g_listings_generation;
    return nullptr;
  }
  const std::int64_t now_ms = CoarseMonotonicMs();
  auto it = Listings().find(where);
  const bool same_stat = it != Listings().end() && Unchanged(it->second, st);
  if (same_stat && (it->second.settled || now_ms - it->second.read_ms < kListingFreshForMs)) {
    it->second.checked_ms = now_ms;
    return &it->second;
  }
  DIR* d = ::opendir(where.c_str());
  if (d == nullptr) {
    if (it != Listings().end()) {
      Listings().erase(it);
      ++g_listings_generation;
    }
    return nullptr;
  }
  Listing l;
  l.dev = st.st_dev;
  l.ino = st.st_ino;
  l.size = st.st_size;
  l.mtime = st.st_mtim;
  l.ctime = st.st_ctim;
  l.checked_ms = now_ms;
  l.read_ms = now_ms;
  l.settled = TimestampsSettled(Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim), seen_ns);
  while (dirent* e = ::readdir(d)) {
    l.exact.emplace(e->d_name, e->d_type);
    l.names.emplace(Folded(e->d_name), e->d_name);
  }
  ::closedir(d);
  if (it != Listings().end()) {
    // Read again only because its timestamps were too recent, and found as it was: what was
    // answered from it still stands.
    if (same_stat && l.exact == it->second.exact && l.names == it->second.names) {
      it->second.checked_ms = now_ms;
      it->second.read_ms = now_ms;
      it->second.settled = l.settled;
      return &it->second;
    }
    ++g_listings_generation;
  }
  return &(Listings()[where] = std::move(l));
}

// The listing's entry for `name`: the exact spelling, else the first in directory order that
// differs only in case.
// Its type, as the directory said it (DT_UNKNOWN where it does not say), goes to `type`.
bool Holds(const Listing& listing, const std::string& name, std::string& found,
           unsigned char& type) {
  const std::string* spelling = &name;
  if (listing.exact.count(name) == 0) {
    auto it = listing.names.find(Folded(name));
    if (it == listing.names.end()) return false;
    spelling = &it->second;
  }
  found = *spelling;
  type = listing.exact.at(found);
  return true;
}

// The entry of `dir` spelled like `name` without regard to case: the exact spelling first,
// then the first in directory order. Where a listing is kept, it answers both questions with
// the one stat that shows it is still current, or with none while it is fresh.
// `from` and `type` tell, for an answer the listing gave, which it was and what it listed.
bool FindEntry(const std::string& dir, const std::string& name, std::string& found,
               const std::string& joined, const Listing** from = nullptr,
               unsigned char* type = nullptr) {
  unsigned char listed = DT_UNKNOWN;
  const auto kept_at = Listings().find(dir.empty() ? std::string(".") : dir);
  const bool kept = kept_at != Listings().end();
  if (!kept && Exists(joined)) {
    found = name;
    return true;
  }
  if (kept && CoarseMonotonicMs() - kept_at->second.checked_ms < kListingFreshForMs &&
      Holds(kept_at->second, name, found, listed)) {
    if (from != nullptr) *from = &kept_at->second;
    if (type != nullptr) *type = listed;
    return true;
  }
  Listing* l = CurrentListing(dir);
  if (l == nullptr) return false;
  Listing& listing = *l;
  if (Holds(listing, name, found, listed)) {
    if (from != nullptr) *from = l;
    if (type != nullptr) *type = listed;
    return true;
  }
  std::string folded = Folded(name);
  // A code page 437 name with letters beyond ASCII may stand for a name on disk in UTF-8, in
  // the raw bytes of another case, or in Latin-1.
  if (!IsAscii(name)) {
    const std::string* match = nullptr;
    int best = 0;
    for (const auto& in_listing : listing.exact) {
      const std::string& entry = in_listing.first;
      const int how = CharsetMatch(entry, name);
      if (how != 0 && (match == nullptr || how < best || (how == best && entry < *match))) {
        match = &entry;
        best = how;
      }
    }
    if (match != nullptr) {
      found = *match;
      return true;
    }
  }
  auto given = listing.handed_out.find(folded);
  if (given == listing.handed_out.end()) {
    listing.handed_out.emplace(std::move(folded), name);
    return false;
  }
  // Handed out before as missing: the program may have created it since, under that spelling.
  if (kept && Exists(joined)) {
    found = name;
    return true;
  }
  if (given->second != name && Exists(Join(dir, given->second))) {
    found = given->second;
    return true;
  }
  return false;
}

}  // namespace

HostPath ResolveDosPath(std::string_view dos_path) {
  HostPath result;
  if (dos_path.empty()) {
    result.error = "empty path";
    return result;
  }

  std::string base;  // "" means the current directory
  std::string_view rest = dos_path;
  bool on_drive = false;
  if (dos_path.size() >= 2 && dos_path[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(dos_path[0]))) {
    char letter = AsciiUpper(dos_path[0]);
    std::string var = std::string("KORVEX_DRIVE_") + letter;
    const char* root = std::getenv(var.c_str());
    if (root == nullptr || *root == '\0') {
      result.error = "drive " + std::string(1, letter) + ": is not mapped; set " + var +
                     " to the directory that stands for " + std::string(1, letter) + ":\\";
      return result;
    }
    base = root;
    rest = dos_path.substr(2);
    on_drive = true;
  } else if (dos_path[0] == '/') {
    base = "/";
  }

  if (auto known = KnownPaths().find(dos_path);
      known != KnownPaths().end() && known->second.generation == g_listings_generation &&
      CoarseMonotonicMs() - known->second.listing->checked_ms < kListingFreshForMs) {
    result.ok = true;
    result.path = known->second.host;
    result.listed_ordinary = known->second.ordinary;
    return result;
  }

  const std::vector<std::string> parts = SplitComponents(rest);
  // A path's directories are resolved once: a later path in the same directories looks up
  // only its last name there, and resolves whole again when that is missing.
  std::string key;
  if (parts.size() >= 2 && parts.back() != "." && parts.back() != "..") {
    key = base;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) key += '\0' + parts[i];
    auto it = ResolvedDirectories().find(key);
    if (it != ResolvedDirectories().end()) {
      const std::string& dir = it->second;
      std::string found;
      const Listing* from = nullptr;
      unsigned char type = DT_UNKNOWN;
      if (FindEntry(dir, parts.back(), found, Join(dir, parts.back()), &from, &type)) {
        result.ok = true;
        result.path = Join(dir, found);
        if (from != nullptr) {
          result.listed_ordinary = type == DT_REG;
          KnownPaths().insert_or_assign(
              std::string(dos_path),
              KnownPath{result.path, from, g_listings_generation, result.listed_ordinary});
        }
        return result;
      }
      ResolvedDirectories().erase(it);
    }
  }

  bool searching = true;  // once a component is missing, nothing below it exists either
  std::size_t depth = 0;  // components below the drive's root
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    if (!key.empty() && searching && i + 1 == parts.size()) ResolvedDirectories()[key] = base;
    // DOS pads names with blanks, so blanks at a name's end say nothing ("NET  \\" is "NET\\");
    // only a name that is there with them keeps them.
    if (dos_path[0] != '/' && part.back() == ' ') {
      std::string as_given;
      if (!searching || !FindEntry(base, part, as_given, JoinedFor(base, part))) {
        part.erase(part.find_last_not_of(' ') + 1);
        if (part.empty()) continue;
      }
    }
    // The parent of a drive's root is the root, as on DOS: nothing leads above the mapped
    // directory.
    if (part == "..") {
      if (on_drive && depth == 0) continue;
      if (depth > 0) --depth;
    } else if (part != ".") {
      ++depth;
    }
    std::string found = part;
    if (searching && part != "." && part != "..") {
      if (!FindEntry(base, part, found, JoinedFor(base, part))) {
        searching = false;
        found = part;
      }
    }
    base = Join(base, found);
  }
  if (base.empty()) base = ".";
  result.ok = true;
  result.path = base;
  return result;
}

std::string ShownPath(std::string_view dos_path) {
  const char separator = !dos_path.empty() && dos_path[0] == '/' ? '/' : '\\';
  std::string shown;
  shown.reserve(dos_path.size());
  for (char c : dos_path) {
    if (IsSeparator(c)) {
      if (!shown.empty() && shown.back() == separator) continue;
      shown += separator;
    } else {
      shown += c;
    }
  }
  return shown;
}

void ForgetDirectoryListings() {
  Listings().clear();
  ResolvedDirectories().clear();
  KnownPaths().clear();
  ++g_listings_generation;
}

std::uint64_t DirectoryListingsGeneration() {
  return g_listings_generation;
}

std::string_view DosBaseName(std::string_view dos_path) {
  std::size_t cut = dos_path.find_last_of("\\/:");
  return cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
}

bool IsPlainDosFileName(std::string_view name) {
  if (name.empty() || name.size() > 12 || name == "." || name == "..") return false;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?') return false;
  }
  return true;
}

}  // namespace platform
