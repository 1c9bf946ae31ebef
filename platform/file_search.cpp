/*
 * Tests and lists ordinary files under DOS names. Both lookups split the argument with DosBaseName
 * and resolve through ResolveDosPath; OrdinaryFileExists checks one resolved path, while FindFiles
 * resolves only the directory and matches its entries by pattern. Neither reports names that begin
 * with a dot, and stat follows links, so a link to a regular file counts.
 */
#include "platform/file_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/ascii.h"
#include "platform/dos_path.h"

namespace platform {
namespace {

constexpr bool SameLetter(char a, char b) {
  return AsciiSameLetter(a, b);
}

// One part (base or extension) against its pattern part.
bool MatchPart(std::string_view name, std::string_view pattern) {
  std::size_t i = 0;
  for (char p : pattern) {
    // Whatever follows the star is ignored: "A*B" matches "AXC".
    if (p == '*') return true;
    if (p == '?') {
      if (i < name.size()) ++i;
      continue;
    }
    if (i >= name.size() || !SameLetter(name[i], p)) return false;
    ++i;
  }
  return i == name.size();
}

void SplitAtLastDot(std::string_view s, std::string_view& base, std::string_view& ext) {
  std::size_t dot = s.rfind('.');
  // Without a dot the extension is empty, which a star also matches: "*.*" finds "README", and "*"
  // finds only names with no extension.
  if (dot == std::string_view::npos) {
    base = s;
    ext = {};
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

bool IsOrdinaryFile(const std::string& path, std::string_view name) {
  if (name.empty() || name[0] == '.') return false;  // dot-files are the hidden files here
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  std::string_view name_base, name_ext, pat_base, pat_ext;
  SplitAtLastDot(name, name_base, name_ext);
  SplitAtLastDot(pattern, pat_base, pat_ext);
  return MatchPart(name_base, pat_base) && MatchPart(name_ext, pat_ext);
}

bool OrdinaryFileExists(std::string_view dos_path) {
  std::string why;
  return OrdinaryFileExists(dos_path, why);
}

bool OrdinaryFileExists(std::string_view dos_path, std::string& why) {
  why.clear();
  std::string_view name = DosBaseName(dos_path);
  if (name.find_first_of("*?") != std::string_view::npos) return false;
  HostPath host = ResolveDosPath(dos_path);
  if (!host.ok) {
    // Only a path that cannot be resolved fills why; a wildcard or a missing file returns false
    // with it empty.
    why = ShownPath(dos_path) + ": " + host.error;
    return false;
  }
  std::size_t cut = host.path.rfind('/');
  std::string_view on_disk = cut == std::string::npos ? std::string_view(host.path)
                                                      : std::string_view(host.path).substr(cut + 1);
  // The listing already vouches for the type, which saves a stat; links and unlisted names go on
  // to IsOrdinaryFile.
  if (host.listed_ordinary && !on_disk.empty() && on_disk[0] != '.') return true;
  return IsOrdinaryFile(host.path, on_disk);
}

std::vector<std::string> FindFiles(std::string_view dos_pattern) {
  std::vector<std::string> names;
  std::string_view pattern = DosBaseName(dos_pattern);
  // Keeps the trailing separator or colon, so "C:*.NET" searches the directory mapped for C.
  std::string_view dir_part = dos_pattern.substr(0, dos_pattern.size() - pattern.size());
  std::string dir = ".";
  if (!dir_part.empty()) {
    HostPath host = ResolveDosPath(dir_part);
    if (!host.ok) return names;
    dir = host.path;
  }
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (!MatchesDosPattern(name, pattern)) continue;
    if (IsOrdinaryFile(dir + "/" + e->d_name, name)) names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

}  // namespace platform
