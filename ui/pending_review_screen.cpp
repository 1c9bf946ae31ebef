/*
 * Reads the groups' pending lines, shows them as list rows and removes the one the user picks. The
 * rows and a parallel vector of references are built together, so the list's highlighted index
 * leads straight back to a pending line. After each removal attempt the files are read again and
 * both vectors are rebuilt, so the references keep matching the rows on screen.
 */
#include "ui/pending_review_screen.h"

#include "nodelist/bbs_list.h"
#include "platform/send_log.h"
#include "textui/boxes.h"
#include "textui/keys.h"

namespace ui {
namespace {

constexpr std::uint8_t kHeadingAttr = 0x1A;   // light green on blue
constexpr std::uint8_t kReplacedAttr = 0x17;  // light grey on blue
// The question box, as the program's other warnings: white on red, light cyan on red.
constexpr std::uint8_t kQuestionFrameAttr = 0x4F, kQuestionTextAttr = 0x4B;
constexpr int kQuestionRow = 11;

// "add   ", "change", ... in a column of their own.
std::string ActionColumn(std::string_view word) {
  std::string column(word);
  // Pads with blanks or cuts to seven characters: "add" gains four blanks, "change" one.
  column.resize(7, ' ');
  return column;
}

// A file that could not be read: what is shown lacks its lines.
void SayUnread(platform::OutputPort& status, const std::string& error) {
  status.Printf("\r\n  %s\r\n", error.c_str());
  platform::NoteFailure(status, error);
}

}  // namespace

ScrollListLook PendingReviewLook() {
  ScrollListLook look;
  look.title = " Review Pending Updates ";
  // "Does" and three blanks make seven characters, the width of ActionColumn, so the second
  // heading stands over the line text.
  look.header = "Does   Pending line (Del removes it)";
  look.empty_text = "No pending updates";
  look.column = 2;
  look.row = 2;
  look.width = 78;
  look.height = 17;
  return look;
}

std::vector<ListRow> PendingReviewRows(const std::vector<nodelist::PendingGroup>& groups,
                                       std::vector<PendingRowRef>& refs) {
  std::vector<ListRow> rows;
  // A reused vector must start empty: from here on each row pushed is matched by one reference,
  // and a missed one would shift all later indexes.
  refs.clear();
  for (const nodelist::PendingGroup& g : groups) {
    const std::size_t n = g.lines.size();
    rows.push_back({{},
                    "Group " + std::to_string(g.group) + ", " + g.file + ": " + std::to_string(n) +
                        (n == 1 ? " line" : " lines"),
                    false,
                    kHeadingAttr});
    refs.push_back({});
    for (const nodelist::PendingLine& line : g.lines) {
      rows.push_back({ActionColumn(nodelist::PendingActionText(line.action)), line.text, true, 0});
      refs.push_back({g.group, line.index, line.text});
      if (line.action == nodelist::PendingAction::change ||
          line.action == nodelist::PendingAction::remove) {
        std::string was = line.replaces;
        if (was.empty())
          was = "(@" + std::to_string(line.node) + " is not in " + nodelist::BbsListName(g.group) +
                ")";
        rows.push_back({ActionColumn("  was"), was, false, kReplacedAttr});
        refs.push_back({});
      }
    }
  }
  return rows;
}

std::string RemoveLineQuestion(int group) {
  // The offset leads to the group's pending file, while the "is not in" row above names the
  // group's own list.
  return "Delete this line from " + nodelist::BbsListName(group + nodelist::PendingUpdateOffset) +
         " (Y/N)?";
}

void RunPendingReview(textui::Display& display, platform::OutputPort& status,
                      const std::string& network_dir) {
  std::vector<nodelist::PendingGroup> groups;
  std::string error;
  // A failed read does not end the review by itself: groups that did arrive are still shown after
  // the message.
  if (!nodelist::ReadPendingUpdates(network_dir, groups, error)) SayUnread(status, error);
  if (groups.empty()) {
    status.Write("\r\n  No pending updates\r\n");
    return;
  }
  ScrollList list;
  if (!list.Open(display.screen, PendingReviewLook())) return;
  std::vector<PendingRowRef> refs;
  list.SetRows(PendingReviewRows(groups, refs));
  for (;;) {
    // Enter comes back from Run too and is ignored below. A right click and the end of input come
    // back as Escape, so the loop ends on them.
    const int key = list.Run(display, {textui::key::kDelete});
    if (key == textui::key::kEscape) break;
    if (key != textui::key::kDelete || list.highlighted() < 0) continue;
    const PendingRowRef ref = refs[static_cast<std::size_t>(list.highlighted())];
    if (ref.group == 0) continue;
    const std::string question = RemoveLineQuestion(ref.group);
    // Centres the question: "Delete this line from BBSLIST.515 (Y/N)?" has 40 characters, so it
    // starts at (79 - 40) / 2 = 19.
    const int column = (79 - static_cast<int>(question.size())) / 2;
    if (!textui::AskYesNo(display, question, column, kQuestionRow, kQuestionFrameAttr,
                          kQuestionTextAttr)) {
      continue;
    }
    if (!nodelist::RemovePendingLine(network_dir, ref.group, ref.index, ref.text, error)) {
      display.Beep();
      status.Printf("\r\n  Couldn't remove the line: %s\r\n", error.c_str());
      platform::NoteFailure(status, "Couldn't remove the line: " + error);
    }
    // Shown as the files are now, whether the removal went through or not.
    if (!nodelist::ReadPendingUpdates(network_dir, groups, error)) SayUnread(status, error);
    // The bar stays at its row index or moves to the nearest row that can take it. With no lines
    // left highlighted() is -1, so a further Delete does nothing.
    list.SetRows(PendingReviewRows(groups, refs));
  }
  list.Close();
}

}  // namespace ui
