// Where an operation's messages go: the status window, the console, or a buffer in a test.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class OutputPort {
 public:
  virtual ~OutputPort() = default;
  virtual void Write(std::string_view cp437_text) = 0;
  // Text known to be plain ASCII (the progress lists): nothing in it needs converting.
  virtual void WriteAscii(std::string_view ascii) { Write(ascii); }
  // Write(cp437_text), then WriteAscii(ascii): a line's beginning and its progress list, which
  // a port may put out together.
  virtual void WriteThenAscii(std::string_view cp437_text, std::string_view ascii) {
    if (!cp437_text.empty()) Write(cp437_text);
    if (!ascii.empty()) WriteAscii(ascii);
  }
  // Puts what was written before the user now, where a port holds it back (a window shows
  // only when the screen is next presented): once per file of a long run of sends.
  virtual void Show() {}

  // printf-style formatting into Write (longer texts are not cut).
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Failures of commands reported on this port so far (platform::NoteFailure counts them): the
  // menu ends a command's messages with a pointer to them, batch mode sets its exit status.
  int failures() const { return failures_; }
  void CountFailure() { ++failures_; }

 private:
  int failures_ = 0;
};

// The console (ConsoleWrite: control codes from files shown as blanks).
class ConsolePort : public OutputPort {
 public:
  void Write(std::string_view cp437_text) override;
  void WriteAscii(std::string_view ascii) override;
  void WriteThenAscii(std::string_view cp437_text, std::string_view ascii) override;
};

// Collects everything written; for tests.
class BufferPort : public OutputPort {
 public:
  void Write(std::string_view cp437_text) override { text += cp437_text; }
  std::string text;
};

// Drops everything: a window that is not open.
class NullPort : public OutputPort {
 public:
  void Write(std::string_view) override {}
};

}  // namespace platform
