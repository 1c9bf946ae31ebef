// DOS path strings from the BBS files, resolved to host paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct HostPath {
  bool ok = false;
  std::string path;   // the host path, when ok
  std::string error;  // what went wrong, when not ok
  // A fresh listing of its directory holds it as an ordinary file (not a link): as sure as a
  // stat made a moment ago.
  bool listed_ordinary = false;
};

// Turns a DOS path ("NET\\P99.NET", "C:\\WWIV\\NET\\\\BBSLIST.0", "net/bbsdata.net") into a host
// path. Both separators are accepted and doubled separators count as one. A drive letter is
// looked up in the environment variable KORVEX_DRIVE_<letter>; an unmapped drive is an error
// that names the variable. A path starting with '/' is already a host path.
// Every component that exists is matched without regard to case, as on DOS; a component that
// does not exist keeps the spelling given, so a new file gets the name as the program spells it.
HostPath ResolveDosPath(std::string_view dos_path);

// A DOS path as messages show it: each run of separators one backslash ("NET\\\\P99.NET" and
// "NET/P99.NET" both show as "NET\\P99.NET"). A host path (one that starts with '/') keeps its
// slashes and loses only doubled ones.
std::string ShownPath(std::string_view dos_path);

// Directory listings read for case-insensitive lookups are kept while the directory's stat
// stays the same; one read while its timestamps were recent (see TimestampsSettled) is read
// again once it is no longer fresh, as another program's change within their tick leaves the
// stat as it was. After deleting or renaming in a directory, or running another program,
// they are forgotten: a timestamp of coarse resolution may not show the change. A listing
// compared with its directory less than kListingFreshForMs ago answers for a name it holds
// without looking again; a name it lacks is always looked for anew.
inline constexpr int kListingFreshForMs = 50;
void ForgetDirectoryListings();
// Changes whenever a kept listing is read again or dropped, and when all are forgotten: a look
// taken under one generation is no longer known to stand under another.
std::uint64_t DirectoryListingsGeneration();

// The final name component of a DOS path ("NET\\BBSLIST.0" -> "BBSLIST.0").
std::string_view DosBaseName(std::string_view dos_path);

// A plain file name: no drive, no directory part, no wildcard, 1-12 characters, no control
// characters. Names that travel to the nodes must be of this kind.
bool IsPlainDosFileName(std::string_view name);

}  // namespace platform
