#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/ascii.h"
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

// A name in code page 437 (typed, or from the command line) and a Linux name in UTF-8 that
// spell the same letters, without regard to case.
bool SameLettersAcrossCharsets(std::string_view entry, std::string_view cp437_name) {
  if (IsAscii(cp437_name) || IsAscii(entry)) return false;
  const Cp437Text t = ToCp437(entry, "UTF-8");
  return t.ok && Cp437UpperText(t.bytes) == Cp437UpperText(cp437_name);
}

// The entry of `dir` spelled like `name` without regard to case: the exact spelling first,
// then the first in directory order.
bool FindEntry(const std::string& dir, const std::string& name, std::string& found) {
  std::string joined = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
  if (Exists(joined)) {
    found = name;
    return true;
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool ok = false;
  while (dirent* e = ::readdir(d)) {
    if (AsciiEqualNoCase(e->d_name, name) || SameLettersAcrossCharsets(e->d_name, name)) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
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
  } else if (dos_path[0] == '/') {
    base = "/";
  }

  bool searching = true;  // once a component is missing, nothing below it exists either
  for (const std::string& part : SplitComponents(rest)) {
    std::string found = part;
    if (searching && part != "." && part != "..") {
      if (!FindEntry(base, part, found)) {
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
