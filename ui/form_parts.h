// The pieces both node-list forms are made of: fields of each kind and the half-block shadows
// under their buttons and their F1 line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textui/form.h"

namespace ui {

// A text field; `templ` constrains its first positions ("#" takes a digit, a point or a minus).
textui::FormField TextField(std::string name, int width, int column, int row, std::uint8_t attr,
                            std::string initial, std::string templ = {}, bool is_protected = false);

// A choice field stepped by SPACE through `choices` ("a|b|c"), starting on the first.
textui::FormField ChoiceField(std::string name, int width, int column, int row, std::uint8_t attr,
                              std::string choices);

textui::FormField ButtonField(std::string name, int width, int column, int row, std::uint8_t attr,
                              std::string caption, bool is_protected);

// A lower half block right of the item and a row of upper half blocks under it, one column
// on, in black on cyan.
void AddShadow(std::vector<textui::FormText>& texts, int column, int row, int width);

}  // namespace ui
