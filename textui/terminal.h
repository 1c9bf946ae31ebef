// A terminal shows the cell screen and delivers input. Widgets take one as their event
// source, so tests drive them with a script.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "textui/keys.h"
#include "textui/screen.h"

namespace textui {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Makes the terminal show the screen as it is now (cells and cursor).
  virtual void Present(const Screen& screen) = 0;
  // Waits for the next event. A terminal whose input has ended returns Kind::end_of_input;
  // every modal loop treats that as Escape so nothing spins forever.
  virtual Event NextEvent() = 0;
  // Takes a plain Escape if it is the next input waiting, without waiting for one; any other
  // input is left for NextEvent. For a wait that the user may give up.
  virtual bool TakeEscape() { return false; }
  // 1000 Hz for 50 ms on a PC; the terminal bell is the honest form.
  virtual void Beep() = 0;
  // Hands the real terminal to a child process (the editor) and takes it back.
  virtual void Suspend() {}
  virtual void Resume() {}
};

// Everything a widget needs: the screen it draws on and the terminal it waits on.
struct Display {
  Screen& screen;
  Terminal& terminal;
  // Presents the screen, then waits for an event.
  Event Wait() {
    terminal.Present(screen);
    return terminal.NextEvent();
  }
  void Beep() { terminal.Beep(); }
};

// For tests: events from a script, the screen readable after every step, beeps counted.
class HeadlessTerminal : public Terminal {
 public:
  HeadlessTerminal() = default;
  explicit HeadlessTerminal(std::vector<Event> script) : script_(script.begin(), script.end()) {}

  void Push(Event e) { script_.push_back(e); }
  void PushKeys(std::initializer_list<int> codes) {
    for (int c : codes) script_.push_back(Event::Key(c));
  }
  // Each character of the text as a typed key.
  void Type(const std::string& text) {
    for (char c : text) script_.push_back(Event::Key(static_cast<unsigned char>(c)));
  }
  std::size_t pending() const { return script_.size(); }

  void Present(const Screen& screen) override {
    last_ = screen;
    ++presents_;
  }
  Event NextEvent() override {
    if (script_.empty()) return Event{Event::Kind::end_of_input, 0, MouseButton::left, 0, 0};
    Event e = script_.front();
    script_.pop_front();
    return e;
  }
  bool TakeEscape() override {
    if (script_.empty() || !script_.front().IsKey(key::kEscape)) return false;
    script_.pop_front();
    return true;
  }
  void Beep() override { ++beeps; }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }

  const Screen& last_presented() const { return last_; }
  int presents() const { return presents_; }
  int beeps = 0, suspends = 0, resumes = 0;

 private:
  std::deque<Event> script_;
  Screen last_;
  int presents_ = 0;
};

}  // namespace textui
