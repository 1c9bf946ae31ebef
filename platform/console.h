// The console: standard output for batch mode and the mail verifier.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// How code page 437 text is shown on this console: as UTF-8 glyphs when the locale's
// character type is UTF-8, as raw bytes otherwise.
enum class ConsoleEncoding { utf8, raw };
ConsoleEncoding DetectConsoleEncoding();

// The bytes as they reach the console in `encoding`: no line-end conversion; characters above
// 127 become their glyphs under UTF-8.
std::string ConsoleBytes(std::string_view cp437_text, ConsoleEncoding encoding);

// Writes the text to standard output and flushes it. Control codes other than CR and LF are
// written as blanks: nothing that came from a file drives the terminal.
void ConsoleWrite(std::string_view cp437_text);

// The same for text known to be plain ASCII, which reads the same in every encoding.
void ConsoleWriteAscii(std::string_view ascii);

// ConsoleWrite(cp437_text) and ConsoleWriteAscii(ascii) in one write.
void ConsoleWriteThenAscii(std::string_view cp437_text, std::string_view ascii);

// The system's error number of the first console write that failed in this run (a full disk,
// a closed pipe); 0 while none has. Where the output is what was asked for, its loss is a
// failure of the run.
int ConsoleWriteError();

// A standard descriptor (input, output, error) that is closed when the program starts is taken
// by /dev/null opened for reading only: writes to it fail as they would have, and no file the
// program opens gets its number, where console text would land in the send log or the spool.
// The first thing a program does.
void HoldClosedStandardDescriptors();

// Clears the rest of the console line from the cursor.
void ConsoleClearToEndOfLine();

}  // namespace platform
