// Data-entry forms defined as data: fixed texts, text/choice/button fields, handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textui/frame.h"
#include "textui/screen.h"
#include "textui/terminal.h"

namespace textui {

enum class FieldKind { text, choice, button };

// Places are inside the frame: (1, 1) is the first cell within the border.
struct FormText {
  std::string text;  // code page 437
  int column = 1, row = 1;
  std::uint8_t attr = 0x07;
};

struct FormField {
  std::string name;  // looked up without regard to case
  FieldKind kind = FieldKind::text;
  int width = 1;
  int column = 1, row = 1;
  std::uint8_t attr = 0x1F;
  // Text: the initial value (at most width characters). Button: the caption.
  std::string initial;
  // Text fields only. "#" takes a digit, a point or a minus sign; any other character is
  // fixed, is put into the value and is skipped by the cursor. Positions past the template's
  // end take anything.
  std::string template_text;
  // Text fields only: a field of fixed places, place p holding the character slots[p] or a
  // blank and nothing else (an identifier at each place). Typing that character or a blank
  // sets the place; Delete, Backspace and a typed blank blank it; nothing ever moves.
  std::string slots;
  // Text fields only: characters that typing refuses (a beep) and SetText does not take.
  std::string refused;
  // Text fields only: only digits and blanks are taken.
  bool digits_only = false;
  // Choice fields only: the choices separated by "|"; the field starts on the first.
  std::string choices;
  // The cursor visits it, but typing (and for a button, a key press) only beeps.
  bool is_protected = false;
  // Colour while the cursor is in the field; -1 takes the form's cursor_attr.
  int cursor_attr = -1;
};

struct FormDef {
  std::string title;  // centred in the top border
  int width = 0, height = 0;
  FrameStyle frame = FrameStyle::double_line;
  std::uint8_t attr = 0x38;        // frame and background
  std::uint8_t title_attr = 0x3A;  // title
  std::uint8_t cursor_attr = 0x1E;
  // A prefilled text field the cursor has just come to, until a key edits it.
  std::uint8_t selected_attr = 0x71;
  std::vector<FormText> texts;
  std::vector<FormField> fields;  // in the order the cursor visits them
};

// What a handler asks of the form.
struct FormAction {
  bool end = false;
  int code = 0;  // reported as FormResult::code when the form ends
  static FormAction Continue() { return {}; }
  static FormAction End(int code) { return {true, code}; }
};

// How a run ended. end_of_input is reported as escape.
enum class FormEnd { escape, page_up, page_down, ctrl_c, handler };

// Whether two field names are the same name; names are compared without regard to case, so a
// handler can check the name it is given the way the form looks names up.
bool SameFieldName(std::string_view a, std::string_view b);

struct FormResult {
  FormEnd how = FormEnd::escape;
  int code = 0;  // the handler's code when how == handler
};

// Keys: Enter, Tab and Down go to the next field, Shift-Tab and Up to the previous
// (both wrapping). A text field the cursor comes to by a key is shown selected (selected_attr)
// until a key edits it: the first character typed then replaces the whole value, and Delete
// or Backspace blank it, while Left, Right, Home or End first end the selection and edit the
// value in place. A click on a field puts the cursor at the clicked place without selecting.
// In place, typing overwrites the character under the cursor and moves right, or with Insert
// toggled on (for the whole form) pushes the rest of the field right; Backspace deletes the
// character left of the cursor and Delete the one under it, in either mode, the rest of the
// field closing up. In a field with a template only the free places move, the fixed characters
// stay put. A slots field never moves: see FormField::slots. A character the place or field
// does not take, typing into a full field, a push or close-up that would put a character
// where it is not taken, and typing into a protected field beep. SPACE steps a choice field
// to its next choice (wrapping); other typing there beeps. Enter or Space presses a button
// that is not protected (a protected one beeps); a left click presses any button, since the
// mouse is not typing. Esc, PgUp, PgDn and Ctrl-C end the form; F1 calls the help handler
// with the field's name, F2..F10 the function-key handler; a missing handler beeps.
class Form {
 public:
  // Checks and takes the definition: fields and texts inside the frame, names unique and
  // not empty, widths at least 1, initial texts not longer than their fields, choice fields
  // with at least one choice. Refused (false, the old definition kept) otherwise. Values
  // start from the initial values; a field with a template gets its fixed characters.
  bool Load(FormDef def);
  bool is_loaded() const { return loaded_; }

  void SetFunctionKeyHandler(std::function<FormAction(int n)> handler) {
    function_key_ = std::move(handler);
  }
  void SetButtonHandler(std::function<FormAction(const std::string& name)> handler) {
    button_ = std::move(handler);
  }
  void SetHelpHandler(std::function<void(const std::string& field_name)> handler) {
    help_ = std::move(handler);
  }

  // Frame's top left at (column, row); saves the screen beneath. Refused when not loaded or
  // not fitting the screen. Showing a shown form again only redraws it.
  bool Show(Screen& screen, int column, int row);
  // Runs from the first field until an ending key or a handler's End (shows the form at its
  // last place first if it is hidden). Values stay as left for reading afterwards.
  FormResult Run(Display& display);
  void Hide();
  bool is_shown() const { return shown_; }

  // Text fields: the value, always the field's width (blank-padded). Choice fields: the
  // current choice's text. Buttons: the caption. Unknown names: empty.
  std::string GetText(std::string_view name) const;
  // Choice fields: the current choice's text, or its 0-based index (-1 for other fields).
  std::string GetChoiceText(std::string_view name) const;
  int GetChoiceIndex(std::string_view name) const;
  // Text fields: refused (false, value kept) when longer than the field or when the field
  // could not hold it (a character its template, slots or refused characters do not take;
  // fixed characters must be the template's). Blank places are always taken. Choice fields:
  // selects the choice with exactly this text (trailing blanks ignored), refused when none.
  // Buttons and unknown names: refused. Redraws a shown form.
  bool SetText(std::string_view name, std::string_view value);
  // 0-based; refused when out of range or not a choice field.
  bool SetChoice(std::string_view name, int index);
  bool HasField(std::string_view name) const { return Find(name) >= 0; }

  // The field the cursor is in (0-based, in visiting order), for tests and help.
  int current_field() const { return current_; }
  // Whether the current field is shown selected, and whether Insert is on.
  bool is_selected() const { return selected_; }
  bool insert_mode() const { return insert_; }
  const FormDef& def() const { return def_; }
  int column() const { return column_; }
  int row() const { return row_; }

 private:
  struct FieldState {
    std::string value;              // text fields, always width characters
    std::vector<std::string> list;  // choice fields
    int choice = 0;
  };
  int Find(std::string_view name) const;
  void Draw();
  void DrawField(int index);
  void PlaceCursor();
  bool TakesChar(const FormField& field, int pos, int code) const;
  bool Holds(const FormField& field, int pos, char c) const;
  bool IsFixed(const FormField& field, int pos) const;
  std::vector<int> FreePlaces(const FormField& field, int from) const;
  bool CloseUp(const FormField& field, std::string& value, int at) const;
  bool PushRight(const FormField& field, std::string& value, int at, char c) const;
  std::string Cleared(const FormField& field, const std::string& value) const;
  bool Selects(int field) const;
  int FirstFree(int field) const;
  bool PressButton(Display& display, int index, FormResult* result);
  // A key, by what it does; each returns whether the form ends, with `result` set.
  bool HandleKey(Display& display, int code, FormResult* result);
  std::optional<bool> HandleFormKey(Display& display, int code, FormResult* result);
  bool HandleMoveKey(int code);
  void MoveTo(int field);
  bool HandleButtonKey(Display& display, int code, FormResult* result);
  void HandleChoiceKey(Display& display, int code);
  void HandleTextKey(Display& display, int code);
  bool HandleClick(Display& display, const Event& event, FormResult* result);
  int ScreenColumn(int field_column) const { return column_ + field_column; }
  int ScreenRow(int field_row) const { return row_ + field_row; }

  FormDef def_;
  std::vector<FieldState> state_;
  bool loaded_ = false;
  std::function<FormAction(int)> function_key_;
  std::function<FormAction(const std::string&)> button_;
  std::function<void(const std::string&)> help_;
  Screen* screen_ = nullptr;
  bool shown_ = false;
  int column_ = 1, row_ = 1;
  int current_ = 0;
  int pos_ = 0;  // cursor position within a text field, 0-based
  bool selected_ = false;
  bool insert_ = false;
  SavedArea beneath_;
};

}  // namespace textui
