#include "textui/form.h"

namespace textui {

bool Form::Load(FormDef def) {
  def_ = std::move(def);
  return false;
}
bool Form::Show(Screen& screen, int column, int row) {
  screen_ = &screen;
  column_ = column;
  row_ = row;
  return false;
}
FormResult Form::Run(Display&) {
  return {};
}
void Form::Hide() {}
std::string Form::GetText(std::string_view) const {
  return {};
}
std::string Form::GetChoiceText(std::string_view) const {
  return {};
}
int Form::GetChoiceIndex(std::string_view) const {
  return -1;
}
bool Form::SetText(std::string_view, std::string_view) {
  return false;
}
bool Form::SetChoice(std::string_view, int) {
  return false;
}
int Form::Find(std::string_view) const {
  return -1;
}

}  // namespace textui
