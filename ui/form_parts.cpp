/*
 * Builds form fields as plain values: each public maker has one helper fill the members common to
 * the three kinds, then sets what its own kind needs and leaves the rest at the FormField
 * defaults. AddShadow differs in appending to the caller's list.
 */
#include "ui/form_parts.h"

#include "ui/fixed_colours.h"

namespace ui {
namespace {

constexpr char kLowerHalf = '\xDC', kUpperHalf = '\xDF';

textui::FormField Field(std::string name, textui::FieldKind kind, int width, int column, int row,
                        std::uint8_t attr) {
  textui::FormField f;
  f.name = std::move(name);
  f.kind = kind;
  f.width = width;
  f.column = column;
  f.row = row;
  f.attr = attr;
  return f;
}

}  // namespace

textui::FormField TextField(std::string name, int width, int column, int row, std::uint8_t attr,
                            std::string initial, std::string templ, bool is_protected) {
  textui::FormField f = Field(std::move(name), textui::FieldKind::text, width, column, row, attr);
  f.initial = std::move(initial);
  f.template_text = std::move(templ);
  f.is_protected = is_protected;
  return f;
}

textui::FormField ChoiceField(std::string name, int width, int column, int row, std::uint8_t attr,
                              std::string choices) {
  textui::FormField f = Field(std::move(name), textui::FieldKind::choice, width, column, row, attr);
  f.choices = std::move(choices);
  return f;
}

textui::FormField ButtonField(std::string name, int width, int column, int row, std::uint8_t attr,
                              std::string caption, bool is_protected) {
  textui::FormField f = Field(std::move(name), textui::FieldKind::button, width, column, row, attr);
  // A button's caption travels in `initial`, the member that holds a text field's starting text.
  f.initial = std::move(caption);
  f.is_protected = is_protected;
  return f;
}

void AddShadow(std::vector<textui::FormText>& texts, int column, int row, int width) {
  // With column 10, row 5 and width 8, this block lands at column 18, row 5, and the strip below
  // covers columns 11 to 18 of row 6.
  texts.push_back({std::string(1, kLowerHalf), column + width, row, fixed::kFormShadow});
  texts.push_back({std::string(static_cast<std::size_t>(width), kUpperHalf), column + 1, row + 1,
                   fixed::kFormShadow});
}

}  // namespace ui
