#include "platform/output_port.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/console.h"

namespace platform {

void OutputPort::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    Write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  va_end(args);
}

void ConsolePort::Write(std::string_view cp437_text) {
  ConsoleWrite(cp437_text);
}

}  // namespace platform
