#include "ui/help.h"

#include <algorithm>
#include <array>

#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/le_bytes.h"
#include "textui/boxes.h"
#include "ui/fixed_colours.h"

namespace ui {
namespace {

// An item's records: one run, and a second one where the item skips a record.
struct Records {
  int first, last;
  int second_first = 0, second_last = -1;
};

// Item n's records are entry n - 1. Records 16-18 are the one text of every Edit Options item.
constexpr std::array<Records, 10> kEntireNet = {{{1, 5},
                                                 {6, 10},
                                                 {11, 15},
                                                 {16, 18},
                                                 {19, 23},
                                                 {24, 28},
                                                 {29, 30},
                                                 {31, 34},
                                                 {35, 38},
                                                 {39, 42}}};
constexpr std::array<Records, 7> kGroupSpecific = {
    {{43, 45}, {46, 48}, {49, 51}, {16, 18}, {52, 54}, {55, 56}, {57, 58}}};
// Send Misc. File passes over record 70, which belongs to no item.
constexpr std::array<Records, 9> kMiscellaneous = {{{59, 59},
                                                    {60, 62},
                                                    {63, 65},
                                                    {66, 68},
                                                    {69, 69, 71, 71},
                                                    {72, 75},
                                                    {76, 77},
                                                    {78, 80},
                                                    {16, 18}}};
constexpr std::array<Records, 4> kSetup = {{{81, 82}, {83, 83}, {84, 86}, {87, 87}}};
constexpr std::array<Records, 5> kMenuBar = {{{88, 89}, {90, 91}, {92, 93}, {94, 95}, {96, 96}}};
constexpr std::array<Records, 9> kUpdateOptions = {{{97, 98},
                                                    {99, 100},
                                                    {101, 102},
                                                    {110, 112},
                                                    {103, 104},
                                                    {105, 108},
                                                    {113, 116},
                                                    {117, 120},
                                                    {16, 18}}};

template <std::size_t N>
std::vector<int> ItemRecords(const std::array<Records, N>& table, int item) {
  std::vector<int> records;
  if (item < 1 || item > static_cast<int>(N)) return records;
  const Records& r = table[static_cast<std::size_t>(item - 1)];
  for (int k = r.first; k <= r.last; ++k) records.push_back(k);
  for (int k = r.second_first; k <= r.second_last; ++k) records.push_back(k);
  return records;
}

}  // namespace

std::string_view HelpSectionTitle(HelpSection section) {
  switch (section) {
    case HelpSection::entire_net:
      return "Entire Net Options Help";
    case HelpSection::group_specific:
      return "Group Specific Options Help";
    case HelpSection::miscellaneous:
      return "Miscellaneous/Other Options Help";
    case HelpSection::setup:
      return "Setup Options Help";
    case HelpSection::menu_bar:
      return "Korvex's Pulldown Menu Help";
    case HelpSection::update_options:
      return "More Update Options Menu Help";
  }
  return {};
}

std::vector<int> HelpRecords(HelpSection section, int item) {
  switch (section) {
    case HelpSection::entire_net:
      return ItemRecords(kEntireNet, item);
    case HelpSection::group_specific:
      return ItemRecords(kGroupSpecific, item);
    case HelpSection::miscellaneous:
      return ItemRecords(kMiscellaneous, item);
    case HelpSection::setup:
      return ItemRecords(kSetup, item);
    case HelpSection::menu_bar:
      return ItemRecords(kMenuBar, item);
    case HelpSection::update_options:
      return ItemRecords(kUpdateOptions, item);
  }
  return {};
}

std::string ReadHelpLine(int k) {
  if (k < 1) return std::string(kCorruptHelpLine);
  platform::Bytes bytes;
  std::string error;
  // Reading the file up to the end of record k is one open and one close, as a seek and a
  // read would be.
  const std::size_t end = static_cast<std::size_t>(k) * kHelpRecordSize;
  if (!platform::ReadFilePrefix(kHelpFile, end, bytes, error)) return {};
  if (bytes.size() < end) return std::string(kCorruptHelpLine);
  const HelpRecord record = DecodeHelpRecord(
      std::span<const std::uint8_t>(bytes.data() + end - kHelpRecordSize, kHelpRecordSize));
  if (record.number != k) return std::string(kCorruptHelpLine);
  return record.text;
}

void ShowHelp(textui::Display& display, HelpSection section, int item) {
  const std::string_view title = HelpSectionTitle(section);
  const textui::FrameStyle frame = section == HelpSection::menu_bar
                                       ? textui::FrameStyle::double_line
                                       : textui::FrameStyle::single_line;
  std::vector<std::string> texts;
  if (!platform::OrdinaryFileExists(kHelpFile)) {
    display.Beep();
    texts.emplace_back(kMissingHelpLine);
  } else {
    for (int k : HelpRecords(section, item)) texts.push_back(ReadHelpLine(k));
    texts.emplace_back();
    texts.push_back(ReadHelpLine(kHelpClosingRecord));
  }
  // A damaged first line too long for the screen would put the left edge off it; the line
  // itself is left out below, so the box starts in column 1 as for a 77-character one.
  int column = std::max(1, (79 - static_cast<int>(texts.front().size())) / 2);
  std::vector<std::string> lines;
  for (std::string& text : texts) {
    if (text.size() <= kHelpLineLimit) lines.push_back(std::move(text));
  }
  // Placed by a first line shorter than a later one, the box could reach past the right edge:
  // it ends there instead, and is shown.
  column = std::min(column, textui::kColumns - textui::InfoBoxWidth(title, lines) + 1);
  textui::InfoBox(display, title, lines, column, kHelpBoxRow, frame, fixed::kHelpBox.title,
                  fixed::kHelpBox.frame, fixed::kHelpBox.text);
}

}  // namespace ui
