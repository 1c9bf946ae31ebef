/*
 * Formats text for a port's virtual Write, and passes the console port's three kinds of write on
 * to the console functions.
 */
#include "platform/output_port.h"

#include <cstdarg>

#include "platform/console.h"
#include "platform/format.h"

namespace platform {

void OutputPort::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  // An empty result makes no call to Write at all.
  if (!text.empty()) Write(text);
}

void ConsolePort::Write(std::string_view cp437_text) {
  ConsoleWrite(cp437_text);
}

void ConsolePort::WriteAscii(std::string_view ascii) {
  ConsoleWriteAscii(ascii);
}

void ConsolePort::WriteThenAscii(std::string_view cp437_text, std::string_view ascii) {
  ConsoleWriteThenAscii(cp437_text, ascii);
}

}  // namespace platform
