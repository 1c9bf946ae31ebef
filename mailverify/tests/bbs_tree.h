// A throw-away BBS tree for the mail verifier's tests, and a way to run the real program in it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/run_program.h"

extern char** environ;

namespace mailverify::testing {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed with everything in it:
// the shared fixture tree, with the names these tests use.
class TempTree {
 public:
  bool ok() const { return !tree_.root().empty(); }
  const fs::path& root() const { return tree_.root(); }
  fs::path operator/(const std::string& rel) const { return tree_.root() / rel; }

  void Write(const std::string& rel, std::string_view bytes) const { tree_.WriteFile(rel, bytes); }
  void MakeDir(const std::string& rel) const { tree_.MakeDir(rel); }
  // A link counts as there even when what it points at is not.
  bool Exists(const std::string& rel) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(tree_.root() / rel, ec));
  }
  std::string Read(const std::string& rel) const { return tree_.ReadFile(rel); }

 private:
  fixtures::BbsTree tree_{false};
};

inline constexpr std::size_t kConfigBytes = 5660;
inline constexpr std::size_t kGfilesAt = 123, kDataAt = 204, kDirField = 81;

// CONFIG.DAT with the two directory strings at their offsets. A string that fills its field is
// stored without a terminator; every byte we do not set is a non-zero filler, so a reader that
// runs past a field finds garbage rather than a friendly zero.
inline std::string ConfigDat(std::string_view gfiles_dir, std::string_view data_dir) {
  std::string b(kConfigBytes, '\x7f');
  auto put = [&b](std::size_t at, std::string_view text) {
    b.replace(at, text.size(), text);
    if (text.size() < kDirField) b[at + text.size()] = '\0';
  };
  put(kGfilesAt, gfiles_dir);
  put(kDataAt, data_dir);
  return b;
}

inline constexpr std::size_t kRecord = 100, kWordAt = 79, kFlagsAt = 82;

// A mail record: the title and its terminator at 0, the verification word and the flags, and
// a filler that differs per record (`seed`) in every other byte.
inline std::string MailRec(std::string_view title, std::uint16_t word, std::uint8_t flags,
                           int seed) {
  std::string r(kRecord, '\0');
  for (std::size_t i = 0; i < kRecord; ++i) {
    r[i] = static_cast<char>(0x80 + ((static_cast<std::size_t>(seed) * 13 + i * 7) % 0x7f));
  }
  r.replace(0, title.size(), title);
  r[title.size()] = '\0';
  r[kWordAt] = static_cast<char>(word & 0xFF);
  r[kWordAt + 1] = static_cast<char>(word >> 8);
  r[kFlagsAt] = static_cast<char>(flags);
  return r;
}

// A record as it must look once verified: the title (up to its terminator or the record's end)
// without its first `prefix_len` characters moved to the start with a terminator, later bytes
// as they were, word 1, flag bit 2 added.
inline std::string AsVerified(std::string r, std::size_t prefix_len) {
  std::string title = r.substr(0, std::min(r.find('\0'), kRecord));
  std::string rest = title.substr(prefix_len);
  r.replace(0, rest.size(), rest);
  r[rest.size()] = '\0';
  r[kWordAt] = 1;
  r[kWordAt + 1] = 0;
  r[kFlagsAt] = static_cast<char>(r[kFlagsAt] | 2);
  return r;
}

inline std::string ShortenedTitle(const std::string& r, std::size_t prefix_len) {
  return r.substr(0, std::min(r.find('\0'), kRecord)).substr(prefix_len);
}

inline std::string Notice(std::string_view title) {
  return std::string(
             "\x03"
             "9-=[\x03"
             "1+Got \x03"
             "4") +
         std::string(title) +
         "\x03"
         "9]=-\x03"
         "0";
}

struct RunResult {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;  // everything it wrote to standard output
};

// Runs the program built beside the tests in `cwd` with `args` after the program name. The
// locale is C (raw code page 437 output), no drive is mapped unless `env` maps it. With a
// `file_size_limit` every write at or past that offset fails, as on a full disk, even as root.
// With `without_privileges` file permissions hold for it even when the tests run as root.
inline RunResult RunMailVerify(const fs::path& cwd, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& env = {},
                               std::uint64_t file_size_limit = 0, bool without_privileges = false) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view v(*e);
    if (v.starts_with("KORVEX_DRIVE_")) env_strings.emplace_back(v.substr(0, v.find('=')));
  }
  for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
  fixtures::ProgramRun run = fixtures::RunProgram(MAILVERIFY_PROGRAM, args, cwd, env_strings,
                                                  file_size_limit, without_privileges);
  return RunResult{run.exit_status, run.output};
}

// Shows control and high bytes so a failing comparison can be read.
inline std::string Visible(std::string_view bytes) {
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (char c : bytes) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f && c != '\\') {
      s += c;
    } else {
      s += "\\x";
      s += hex[u >> 4];
      s += hex[u & 15];
    }
  }
  return s;
}

}  // namespace mailverify::testing
