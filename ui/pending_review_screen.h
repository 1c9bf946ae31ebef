// Review Pending Updates: every group's pending lines, what each does to the group's list, and
// the removal of one line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nodelist/pending_review.h"
#include "platform/output_port.h"
#include "textui/terminal.h"
#include "ui/scroll_list.h"

namespace ui {

// The list: rows 2-18, above the status window, so messages stay in sight.
ScrollListLook PendingReviewLook();

// Which pending line a row of the list shows; group 0 for rows that show none (a group's
// heading, the line a pending line replaces).
struct PendingRowRef {
  int group = 0;
  std::size_t index = 0;
  std::string text;
};

// The rows for these groups: a heading per group ("Group 3, BBSLIST.515: 2 lines"), a row per
// pending line with what it does ("add", "change", "delete", "other") before the line, and
// under a change or a deletion the line it replaces ("was" and the line, or for a deletion of
// a node the list does not have, that it is not listed). `refs` gets one entry per row.
std::vector<ListRow> PendingReviewRows(const std::vector<nodelist::PendingGroup>& groups,
                                       std::vector<PendingRowRef>& refs);

// "Delete this line from BBSLIST.%d (Y/N)?" with the file's number.
std::string RemoveLineQuestion(int group);

// Shows the pending lines until Escape. Delete on a pending line asks the Y/N question and on
// yes removes just that line, then shows the lines as they are now. Messages go to `status`:
// "\r\n  No pending updates\r\n" when there is nothing to show (the list is not opened), a file
// that could not be read, and a removal that failed (with why; the file is left as it was).
void RunPendingReview(textui::Display& display, platform::OutputPort& status,
                      const std::string& network_dir);

}  // namespace ui
