// Text from the host in the user's locale (command-line arguments, Linux file names), turned
// into the code page 437 bytes the program and the network work in.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The name of the user's locale for the character type, as the C library picks it: LC_ALL,
// then LC_CTYPE, then LANG; empty when none is set.
std::string_view LocaleName();
// Whether a locale's name says its character set is UTF-8 ("en_US.UTF-8", "de_DE.utf8").
bool NamesUtf8(std::string_view locale_name);

// The character set of the user's locale as nl_langinfo(CODESET) names it: "UTF-8",
// "ISO-8859-1", ... "ANSI_X3.4-1968" (plain ASCII) when no locale is set. A UTF-8 locale that is
// named but not installed (a name an ssh client passes on) is UTF-8 still, as the console takes
// it; any other locale that is not installed is ASCII. The process's locale is not changed.
std::string LocaleCodeset();

struct Cp437Text {
  bool ok = false;
  std::string bytes;     // when ok: the text in code page 437
  std::string shown;     // the text in code page 437 as far as it goes, '?' where it does not
  char32_t missing = 0;  // not ok: the first character code page 437 lacks; 0 when the bytes
                         // are no text of the character set at all
};

// `text` in the character set `codeset` (as LocaleCodeset names it) as code page 437. ASCII
// stays as it is in every character set. A character above ASCII must be one that code page
// 437 has among its codes 128-255; anything else (a character it lacks, bytes that are not
// text of the character set, a character set the C library does not know) is not ok.
Cp437Text ToCp437(std::string_view text, std::string_view codeset);

}  // namespace platform
