// Directory search by exact name or 8.3 wildcard pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when a search for the exact name finds an ordinary file (not a directory, not a
// hidden dot-file), the name compared without regard to case.
bool OrdinaryFileExists(std::string_view dos_path);
// The same; when the path does not resolve at all (a drive that is not mapped), `why` says so
// and names the variable to set; otherwise it is left empty.
bool OrdinaryFileExists(std::string_view dos_path, std::string& why);

// DOS 8.3 wildcard match, without regard to case: the name and the pattern are each split at
// their last dot into base and extension, and each part is matched on its own; '*' matches the
// rest of its part, '?' one character or none at the part's end. So "BBS*" matches "BBSLIST"
// but not "BBSLIST.0", and "*.*" matches every name.
bool MatchesDosPattern(std::string_view name, std::string_view pattern);

// The ordinary files whose names match the last component of `dos_pattern` (for example
// "NET\\CONNECT.*"), in directory order, with their names as stored on disk. A directory that
// cannot be read gives no names.
std::vector<std::string> FindFiles(std::string_view dos_pattern);

}  // namespace platform
