/*
 * Checks a form definition, draws it over a saved piece of the screen and runs the keyboard and
 * mouse loop that edits its values. Load has to succeed first; Show then saves what lies beneath
 * and draws, and Run passes each event to HandleKey or HandleClick until one of them reports an
 * end. The current field, the place within it and the selected flag are shared by the key
 * handlers, the drawing and the cursor, so a change to them is followed by a redraw of the fields
 * concerned. Editing goes through IsFixed, TakesChar and Holds, which decide what each place may
 * carry.
 */
#include "textui/form.h"

#include <algorithm>

#include "platform/ascii.h"

namespace textui {
namespace {
using platform::AsciiLower;
// Yields at least one entry, which the indexing and the modulo on choice lists rely on: an empty
// text gives one empty choice, and "a||b" gives "a", "" and "b".
std::vector<std::string> SplitChoices(const std::string& text) {
  std::vector<std::string> list;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    list.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return list;
}
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
// Would also cut a longer text, so callers check the length against the width first.
std::string Padded(std::string_view s, int width) {
  std::string out(s);
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}
}  // namespace

bool SameFieldName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(static_cast<unsigned char>(a[i])) !=
        AsciiLower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool Form::Load(FormDef def) {
  // A size of 3 leaves one cell inside the border. Testing at (1, 1) checks the size alone; Show
  // tests the real position.
  if (def.width < 3 || def.height < 3 || !FitsScreen(1, 1, def.width, def.height)) return false;
  const int inner_w = def.width - 2, inner_h = def.height - 2;
  const auto inside = [&](int column, int row, int width) {
    // With a form 20 wide, inner_w is 18: a field at column 10 may be 9 wide (10 + 9 - 1 = 18) but
    // not 10.
    return column >= 1 && row >= 1 && row <= inner_h && column + width - 1 <= inner_w;
  };
  for (const FormText& t : def.texts) {
    if (!inside(t.column, t.row, static_cast<int>(t.text.size()))) return false;
  }
  // The new state is built aside, so a refusal at any field leaves the old form and its values
  // untouched.
  std::vector<FieldState> state;
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    const FormField& f = def.fields[i];
    if (f.name.empty() || f.width < 1 || !inside(f.column, f.row, f.width)) return false;
    // -1 means the form's own colour; the upper bound lets DrawField narrow the value to a byte
    // without loss.
    if (f.cursor_attr < -1 || f.cursor_attr > 0xFF) return false;
    // Find returns the first match, so a second field of the same name could never be reached by
    // name.
    for (std::size_t j = 0; j < i; ++j) {
      if (SameFieldName(def.fields[j].name, f.name)) return false;
    }
    const auto width = static_cast<std::size_t>(f.width);
    FieldState s;
    switch (f.kind) {
      case FieldKind::text:
        // Template and slots both rule the same places, so a field may have only one of them.
        if (f.initial.size() > width || f.template_text.size() > width || f.slots.size() > width ||
            (!f.slots.empty() && !f.template_text.empty()))
          return false;
        s.value = Padded(f.initial, f.width);
        // Fixed characters overwrite the initial text: "12345" under the template "##/##" becomes
        // "12/45".
        for (std::size_t p = 0; p < f.template_text.size(); ++p) {
          if (f.template_text[p] != '#') s.value[p] = f.template_text[p];
        }
        // The initial value must already obey the slots: each place is blank or holds its own
        // character.
        for (std::size_t p = 0; p < f.slots.size(); ++p) {
          if (s.value[p] != ' ' && s.value[p] != f.slots[p]) return false;
        }
        break;
      case FieldKind::choice:
        s.list = SplitChoices(f.choices);
        for (const std::string& choice : s.list) {
          if (choice.size() > width) return false;
        }
        break;
      case FieldKind::button:
        if (f.initial.size() > width) return false;
        break;
    }
    state.push_back(std::move(s));
  }
  // Hiding comes before the switch: while the form counts as shown, Show at the same place would
  // not save the screen again, and the saved area would keep the old form's size.
  Hide();
  def_ = std::move(def);
  state_ = std::move(state);
  loaded_ = true;
  current_ = 0;
  // FirstFree reads def_, so this has to follow the move above.
  pos_ = FirstFree(0);
  selected_ = false;
  insert_ = false;
  return true;
}

int Form::Find(std::string_view name) const {
  for (std::size_t i = 0; i < def_.fields.size(); ++i) {
    if (SameFieldName(def_.fields[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// A position past the template's end, or any position in a field without one, is free.
bool Form::IsFixed(const FormField& field, int pos) const {
  const auto p = static_cast<std::size_t>(pos);
  return pos >= 0 && p < field.template_text.size() && field.template_text[p] != '#';
}

// Decides what typing may put at a place. A slot settles the matter by itself, so the refused
// characters and digits_only are not consulted there. In a template's free place a typed blank is
// refused, although Holds lets the value carry one.
bool Form::TakesChar(const FormField& field, int pos, int code) const {
  if (!key::IsChar(code) || code < 0x20 || IsFixed(field, pos)) return false;
  const auto p = static_cast<std::size_t>(pos);
  const char c = static_cast<char>(code);
  if (p < field.slots.size()) return c == ' ' || c == field.slots[p];
  if (field.refused.find(c) != std::string::npos) return false;
  if (field.digits_only && c != ' ' && (c < '0' || c > '9')) return false;
  if (p < field.template_text.size())
    return (code >= '0' && code <= '9') || code == '.' || code == '-';
  return true;
}

// Whether the value may carry c at pos: a blank anywhere free, the template's own character
// where it is fixed, otherwise what typing takes.
bool Form::Holds(const FormField& field, int pos, char c) const {
  if (IsFixed(field, pos)) return c == field.template_text[static_cast<std::size_t>(pos)];
  // The cast keeps characters above 127 positive where char is signed; as negative codes they
  // would fail the 0x20 test.
  return c == ' ' || TakesChar(field, pos, static_cast<unsigned char>(c));
}

// The places from `from` on that are not the template's.
std::vector<int> Form::FreePlaces(const FormField& field, int from) const {
  std::vector<int> places;
  for (int p = std::max(from, 0); p < field.width; ++p) {
    if (!IsFixed(field, p)) places.push_back(p);
  }
  return places;
}

// Deletes the character at `at`: the later free places move one place left, a blank comes in
// at the end. Refused when a moved character would stand where it is not taken.
bool Form::CloseUp(const FormField& field, std::string& value, int at) const {
  // With template "##/##" and value "12/34", deleting at 1 uses places 1, 3 and 4 and gives "13/4
  // ".
  const std::vector<int> places = FreePlaces(field, at);
  // Working on a copy leaves the value whole when a later character is refused.
  std::string out = value;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const char c = i + 1 < places.size() ? value[static_cast<std::size_t>(places[i + 1])] : ' ';
    // A move can fail where a template ends inside the field: with template "##" and value "12ab",
    // deleting at 0 would bring "a" into place 1, which takes no letters.
    if (!Holds(field, places[i], c)) return false;
    out[static_cast<std::size_t>(places[i])] = c;
  }
  value = std::move(out);
  return true;
}

// Puts c at `at`, the later free places moving one place right. Refused when the last free
// place is not blank (nothing may fall off the end) or a character would not be taken.
bool Form::PushRight(const FormField& field, std::string& value, int at, char c) const {
  // With template "##/##" and value "12/3 ", putting "9" at 1 shifts "2" to place 3 and "3" to
  // place 4, giving "19/23".
  const std::vector<int> places = FreePlaces(field, at);
  if (places.empty() || value[static_cast<std::size_t>(places.back())] != ' ') return false;
  std::string out = value;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const char moved = i == 0 ? c : value[static_cast<std::size_t>(places[i - 1])];
    if (!Holds(field, places[i], moved)) return false;
    out[static_cast<std::size_t>(places[i])] = moved;
  }
  value = std::move(out);
  return true;
}

// Every free place blank; the template's characters stay.
std::string Form::Cleared(const FormField& field, const std::string& value) const {
  std::string out = value;
  for (int p : FreePlaces(field, 0)) out[static_cast<std::size_t>(p)] = ' ';
  return out;
}

// A field that arriving at selects: text that typing may replace. A slots field is edited
// place by place, so it never is.
bool Form::Selects(int field) const {
  if (field < 0 || static_cast<std::size_t>(field) >= def_.fields.size()) return false;
  const FormField& f = def_.fields[static_cast<std::size_t>(field)];
  return f.kind == FieldKind::text && !f.is_protected && f.slots.empty();
}

// Returns the field's width when every place is fixed, so callers that index the value with the
// result must test it first.
int Form::FirstFree(int field) const {
  if (field < 0 || static_cast<std::size_t>(field) >= def_.fields.size()) return 0;
  const FormField& f = def_.fields[static_cast<std::size_t>(field)];
  int p = 0;
  while (p < f.width && IsFixed(f, p)) ++p;
  return p;
}

bool Form::Show(Screen& screen, int column, int row) {
  if (!loaded_ || !FitsScreen(column, row, def_.width, def_.height)) return false;
  // A form shown elsewhere is taken down first, so the old place gets its contents back before the
  // new place is saved.
  if (shown_ && (screen_ != &screen || column != column_ || row != row_)) Hide();
  screen_ = &screen;
  column_ = column;
  row_ = row;
  // Saved only when not yet shown; saving again would capture the form itself as the screen
  // beneath.
  if (!shown_) {
    beneath_ = screen.Save(column, row, def_.width, def_.height);
    shown_ = true;
  }
  Draw();
  return true;
}

void Form::Hide() {
  // Also guards screen_, which is null until the first Show.
  if (!shown_) return;
  screen_->Restore(beneath_);
  shown_ = false;
}

void Form::Draw() {
  DrawBox(*screen_, column_, row_, def_.width, def_.height, def_.frame, def_.attr, def_.attr,
          def_.title, def_.title_attr);
  for (const FormText& t : def_.texts)
    screen_->PutText(ScreenColumn(t.column), ScreenRow(t.row), t.text, t.attr);
  for (std::size_t i = 0; i < def_.fields.size(); ++i) DrawField(static_cast<int>(i));
}

void Form::DrawField(int index) {
  // Lets SetText and SetChoice change values while the form is hidden or has never been shown.
  if (!shown_) return;
  const FormField& f = def_.fields[static_cast<std::size_t>(index)];
  const FieldState& s = state_[static_cast<std::size_t>(index)];
  std::uint8_t attr = f.attr;
  Emphasis role = Emphasis::field;
  // Selection wins over the field's own cursor colour. Both cases take the highlight role, so the
  // current field stands out without colour too.
  if (index == current_ && selected_) {
    attr = def_.selected_attr;
    role = Emphasis::highlight;
  } else if (index == current_) {
    attr = static_cast<std::uint8_t>(f.cursor_attr >= 0 ? f.cursor_attr : def_.cursor_attr);
    role = Emphasis::highlight;
  }
  std::string shown;
  switch (f.kind) {
    case FieldKind::text:
      shown = s.value;
      break;
    case FieldKind::choice:
      shown = Padded(s.list[static_cast<std::size_t>(s.choice)], f.width);
      break;
    case FieldKind::button:
      shown = Padded(f.initial, f.width);
      break;
  }
  screen_->PutText(ScreenColumn(f.column), ScreenRow(f.row), shown, attr, role);
}

void Form::PlaceCursor() {
  if (def_.fields.empty()) {
    screen_->SetCursor(column_, row_, false);
    return;
  }
  const FormField& f = def_.fields[static_cast<std::size_t>(current_)];
  // After typing in the last place pos_ equals the width, so the cursor is held on the last cell:
  // width 5 and pos_ 5 give offset 4.
  const int offset = f.kind == FieldKind::text ? std::min(pos_, f.width - 1) : 0;
  screen_->SetCursor(ScreenColumn(f.column) + offset, ScreenRow(f.row), true);
}

std::string Form::GetText(std::string_view name) const {
  const int i = Find(name);
  if (i < 0) return {};
  const FormField& f = def_.fields[static_cast<std::size_t>(i)];
  const FieldState& s = state_[static_cast<std::size_t>(i)];
  switch (f.kind) {
    case FieldKind::text:
      return s.value;
    case FieldKind::choice:
      return s.list[static_cast<std::size_t>(s.choice)];
    case FieldKind::button:
      break;
  }
  return f.initial;
}

std::string Form::GetChoiceText(std::string_view name) const {
  const int i = Find(name);
  if (i < 0 || def_.fields[static_cast<std::size_t>(i)].kind != FieldKind::choice) return {};
  const FieldState& s = state_[static_cast<std::size_t>(i)];
  return s.list[static_cast<std::size_t>(s.choice)];
}

int Form::GetChoiceIndex(std::string_view name) const {
  const int i = Find(name);
  if (i < 0 || def_.fields[static_cast<std::size_t>(i)].kind != FieldKind::choice) return -1;
  return state_[static_cast<std::size_t>(i)].choice;
}

// Protection is not consulted here: it holds back the user's typing, not the program. The cursor
// place and the selection stay as they are.
bool Form::SetText(std::string_view name, std::string_view value) {
  const int i = Find(name);
  if (i < 0) return false;
  const FormField& f = def_.fields[static_cast<std::size_t>(i)];
  FieldState& s = state_[static_cast<std::size_t>(i)];
  if (f.kind == FieldKind::text) {
    if (value.size() > static_cast<std::size_t>(f.width)) return false;
    std::string padded = Padded(value, f.width);
    // Fixed characters are filled in only past the end of the given text. For "##/##", "12"
    // becomes "12/  ", while "1234" is refused below because "3" stands where "/" belongs.
    for (std::size_t p = value.size(); p < f.template_text.size(); ++p) {
      if (f.template_text[p] != '#') padded[p] = f.template_text[p];
    }
    for (int p = 0; p < f.width; ++p) {
      if (!Holds(f, p, padded[static_cast<std::size_t>(p)])) return false;
    }
    s.value = std::move(padded);
  } else if (f.kind == FieldKind::choice) {
    // The first match wins when two choices differ only in trailing blanks.
    const auto it = std::find_if(s.list.begin(), s.list.end(), [&](const std::string& c) {
      return TrimRight(c) == TrimRight(value);
    });
    if (it == s.list.end()) return false;
    s.choice = static_cast<int>(it - s.list.begin());
  } else {
    return false;
  }
  DrawField(i);
  return true;
}

bool Form::SetChoice(std::string_view name, int index) {
  const int i = Find(name);
  if (i < 0 || def_.fields[static_cast<std::size_t>(i)].kind != FieldKind::choice) return false;
  FieldState& s = state_[static_cast<std::size_t>(i)];
  if (index < 0 || static_cast<std::size_t>(index) >= s.list.size()) return false;
  s.choice = index;
  DrawField(i);
  return true;
}

bool Form::PressButton(Display& display, int index, FormResult* result) {
  if (!button_) {
    display.Beep();
    return false;
  }
  const FormAction action = button_(def_.fields[static_cast<std::size_t>(index)].name);
  // The handler may have changed values or drawn over the form, so all of it is redrawn, unless
  // the handler hid it.
  if (shown_) Draw();
  if (!action.end) return false;
  *result = {FormEnd::handler, action.code};
  return true;
}

// Esc, PgUp, PgDn and Ctrl-C end the form; F1 asks for help on the field; F2-F10 go to the
// function-key handler. Nothing when the key is none of them; otherwise whether the form ends.
std::optional<bool> Form::HandleFormKey(Display& display, int code, FormResult* result) {
  switch (code) {
    case key::kEscape:
      *result = {FormEnd::escape, 0};
      return true;
    case key::kPgUp:
      *result = {FormEnd::page_up, 0};
      return true;
    case key::kPgDn:
      *result = {FormEnd::page_down, 0};
      return true;
    case key::kCtrlC:
      *result = {FormEnd::ctrl_c, 0};
      return true;
    // Taken here, so F1 never reaches the function-key handler.
    case key::kF1:
      if (help_) {
        help_(def_.fields.empty() ? std::string()
                                  : def_.fields[static_cast<std::size_t>(current_)].name);
        if (shown_) Draw();
      } else {
        display.Beep();
      }
      return false;
    default:
      break;
  }
  // An empty result lets HandleKey pass the key on to the field; false would mean it was dealt
  // with here.
  if (!key::IsFunctionKey(code)) return std::nullopt;
  if (!function_key_) {
    display.Beep();
    return false;
  }
  const FormAction action = function_key_(key::FunctionKeyNumber(code));
  if (shown_) Draw();
  if (!action.end) return false;
  *result = {FormEnd::handler, action.code};
  return true;
}

// The new state is set before either field is drawn, because DrawField reads current_ and
// selected_. The old field is redrawn to lose its highlight.
void Form::MoveTo(int field) {
  const int old = current_;
  current_ = field;
  pos_ = FirstFree(field);
  selected_ = Selects(field);
  DrawField(old);
  DrawField(current_);
}

// Enter, Tab and Down go to the next field, Shift-Tab and Up to the one before, round the end.
bool Form::HandleMoveKey(int code) {
  // HandleKey has already returned for a form without fields, so n is not zero in the modulo.
  const int n = static_cast<int>(def_.fields.size());
  switch (code) {
    case key::kEnter:
    case key::kTab:
    case key::kDown:
      MoveTo((current_ + 1) % n);
      return true;
    case key::kShiftTab:
    case key::kUp:
      // Adding n keeps the sum from going negative: from field 0 of 3, (0 + 3 - 1) % 3 is 2.
      MoveTo((current_ + n - 1) % n);
      return true;
    default:
      return false;
  }
}

// Enter and SPACE press a button that is not protected; typing on a button beeps.
bool Form::HandleButtonKey(Display& display, int code, FormResult* result) {
  const FormField& f = def_.fields[static_cast<std::size_t>(current_)];
  if ((code == key::kEnter || code == ' ') && !f.is_protected) {
    return PressButton(display, current_, result);
  }
  // Other keys, such as Left or Delete, do nothing on a button and make no sound.
  if (code == key::kEnter || key::IsChar(code)) display.Beep();
  return false;
}

// SPACE steps to the next choice; typing and deleting beep.
void Form::HandleChoiceKey(Display& display, int code) {
  const FormField& f = def_.fields[static_cast<std::size_t>(current_)];
  FieldState& s = state_[static_cast<std::size_t>(current_)];
  if (code == ' ' && !f.is_protected) {
    // Wraps to the first choice; with a single choice it stays put.
    s.choice = (s.choice + 1) % static_cast<int>(s.list.size());
    DrawField(current_);
  } else if (key::IsChar(code) || code == key::kBackspace || code == key::kDelete) {
    display.Beep();
  }
}

// Cursor keys, deleting and typing in a text field; the template's fixed positions are skipped.
void Form::HandleTextKey(Display& display, int code) {
  const FormField& f = def_.fields[static_cast<std::size_t>(current_)];
  FieldState& s = state_[static_cast<std::size_t>(current_)];
  const bool slotted = !f.slots.empty();
  // Remembered here because the cases below clear selected_ before they need to know.
  const bool was_selected = selected_;
  // Gives -1 when no free place lies to the left; next_free gives the width when none lies at or
  // after p. Callers test for these before using the result as an index.
  const auto prev_free = [&](int p) {
    --p;
    while (p >= 0 && IsFixed(f, p)) --p;
    return p;
  };
  const auto next_free = [&](int p) {
    while (p < f.width && IsFixed(f, p)) ++p;
    return p;
  };
  const auto at = [&](int p) -> char& { return s.value[static_cast<std::size_t>(p)]; };
  switch (code) {
    case key::kInsert:
      insert_ = !insert_;
      // Leaves the selection standing, so Insert can be switched before the value is replaced.
      return;
    case key::kLeft:
      selected_ = false;
      if (const int p = prev_free(pos_); p >= 0) pos_ = p;
      break;
    case key::kRight:
      selected_ = false;
      // Right stops at the last free place; only typing or End can take pos_ to the width.
      if (const int p = next_free(pos_ + 1); p < f.width) pos_ = p;
      break;
    case key::kHome:
      selected_ = false;
      pos_ = FirstFree(current_);
      break;
    case key::kEnd: {
      selected_ = false;
      int last = f.width - 1;
      while (last >= 0 && (IsFixed(f, last) || at(last) == ' ')) --last;
      pos_ = next_free(last + 1);
      break;
    }
    case key::kBackspace:
    case key::kDelete: {
      if (f.is_protected) {
        display.Beep();
        break;
      }
      selected_ = false;
      if (was_selected) {
        s.value = Cleared(f, s.value);
        pos_ = FirstFree(current_);
        break;
      }
      // Backspace looks past fixed characters for its target. Delete has no target when pos_ is at
      // the width, after a full field.
      const int p = code == key::kBackspace ? prev_free(pos_) : pos_;
      if (p < 0 || p >= f.width) break;
      if (slotted) {
        // Each slot belongs to its own character, so the place is blanked and nothing closes up.
        at(p) = ' ';
      } else if (!CloseUp(f, s.value, p)) {
        display.Beep();
        break;
      }
      pos_ = p;
      break;
    }
    default: {
      // Control codes and keys with no editing meaning are passed over without a beep.
      if (!key::IsChar(code) || code < 0x20) break;
      const char c = static_cast<char>(code);
      if (f.is_protected) {
        display.Beep();
        break;
      }
      if (was_selected) {
        // The first character typed replaces the whole value.
        const int first = FirstFree(current_);
        // Tested before the value is cleared, so a refused character costs neither the old value
        // nor the selection.
        if (first >= f.width || !TakesChar(f, first, code)) {
          display.Beep();
          break;
        }
        s.value = Cleared(f, s.value);
        at(first) = c;
        pos_ = next_free(first + 1);
        selected_ = false;
        break;
      }
      // A pos_ at the width means the cursor stands past the last place, so there is no room to
      // type.
      if (pos_ >= f.width || !TakesChar(f, pos_, code)) {
        display.Beep();
        break;
      }
      // Slots are overwritten even with Insert on, since their characters may not move.
      if (insert_ && !slotted) {
        if (!PushRight(f, s.value, pos_, c)) {
          display.Beep();
          break;
        }
      } else {
        at(pos_) = c;
      }
      // Steps over fixed characters: in "##/##", typing at 1 leads to 3.
      pos_ = next_free(pos_ + 1);
      break;
    }
  }
  DrawField(current_);
}

bool Form::HandleKey(Display& display, int code, FormResult* result) {
  // Form keys come first, so they work on every kind of field and in a form that has none.
  if (const std::optional<bool> ends = HandleFormKey(display, code, result)) return *ends;
  if (def_.fields.empty()) return false;
  const FieldKind kind = def_.fields[static_cast<std::size_t>(current_)].kind;
  // Enter presses a button rather than leaving it.
  if (code == key::kEnter && kind == FieldKind::button) {
    return HandleButtonKey(display, code, result);
  }
  if (HandleMoveKey(code)) return false;
  switch (kind) {
    case FieldKind::button:
      return HandleButtonKey(display, code, result);
    case FieldKind::choice:
      HandleChoiceKey(display, code);
      return false;
    default:
      HandleTextKey(display, code);
      return false;
  }
}

bool Form::HandleClick(Display& display, const Event& event, FormResult* result) {
  if (event.button != MouseButton::left) return false;
  for (std::size_t i = 0; i < def_.fields.size(); ++i) {
    const FormField& f = def_.fields[i];
    // Field columns count from inside the border: a form at column 10 with a field at column 1
    // puts it at 11.
    const int left = ScreenColumn(f.column);
    if (event.row != ScreenRow(f.row) || event.column < left || event.column >= left + f.width)
      continue;
    const int old = current_;
    current_ = static_cast<int>(i);
    pos_ = FirstFree(current_);
    // A click means editing in place, so the next character typed does not replace the whole
    // value.
    selected_ = false;
    if (f.kind == FieldKind::text) {
      int p = event.column - left;
      while (p < f.width && IsFixed(f, p)) ++p;
      // A click on a fixed character goes to the next free place on its right; with none there,
      // the first free place set above stands.
      if (p < f.width) pos_ = p;
    }
    DrawField(old);
    DrawField(current_);
    if (f.kind == FieldKind::button) return PressButton(display, current_, result);
    return false;
  }
  return false;
}

FormResult Form::Run(Display& display) {
  // The default result reads as escape with code 0, so a form that is not loaded or does not fit
  // looks cancelled to the caller.
  if (!loaded_) return {};
  // A hidden form returns to the screen and place of its last Show; one never shown uses the
  // display's screen at (1, 1).
  if (!shown_ && !Show(screen_ != nullptr ? *screen_ : display.screen, column_, row_)) return {};
  // An earlier run may have ended on another field, which has to be redrawn without its highlight.
  const int old = current_;
  current_ = 0;
  pos_ = FirstFree(0);
  selected_ = Selects(0);
  if (!def_.fields.empty()) {
    DrawField(old);
    DrawField(0);
  }
  FormResult result;
  for (;;) {
    PlaceCursor();
    const Event e = display.Wait();
    if (e.kind == Event::Kind::end_of_input) return {FormEnd::escape, 0};
    const bool ended = e.kind == Event::Kind::mouse ? HandleClick(display, e, &result)
                                                    : HandleKey(display, e.code, &result);
    if (ended) break;
  }
  // A handler may have hidden the form before ending it; otherwise the cursor is switched off
  // where it stands.
  if (shown_) screen_->SetCursor(screen_->cursor_column(), screen_->cursor_row(), false);
  return result;
}

}  // namespace textui
