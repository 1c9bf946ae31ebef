/*
 * Feeds hand-made node lists and connect lists through the checker, the diff and the report, and
 * compares the results with expected text, often to the letter. Bytes go into CheckNodeList or
 * CheckConnectList, which return the problems found; CheckNodeList can also hand back the lines it
 * could read, and these are what DiffNodeList compares with a current list. BuildGcUpdateReport
 * takes the contents of a group's files and gives report lines, while RunCheckList works from file
 * names and prints. The tests share small text helpers but no state, so they can run in any order;
 * those that need real files each make their own TestTree. Because wording, column numbers and
 * order are all compared, changing a message means changing its expectation here.
 */
#include "nodelist/list_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "nodelist/tests/test_tree.h"
#include "platform/format.h"
#include "platform/text_file.h"

namespace nodelist {
namespace {

using testing::TestTree;

// A node line exactly as the add command writes it, without its line end.
std::string Line(const std::string& node, const std::string& speed = "14400",
                 const std::string& name = "Four Corners", Position pos = Position::normal,
                 const std::string& phone = "555-123-4567", const std::string& reg = "999999",
                 const std::string& modem = std::string(kAllModemIdentifiers)) {
  // The entry takes its fields in another order than this helper's parameters, which put the most
  // often varied ones first so that a test can leave the rest at their defaults.
  std::string l = BbsListEntry({node, pos, phone, speed, modem, reg, name});
  // Exactly one character comes off, the line end of the entry. Tests then add their own CR LF, a
  // lone LF or nothing, which is how the line-end errors are provoked.
  l.pop_back();
  return l;
}

std::string Messages(const std::vector<LineProblem>& ps) {
  std::string all;
  for (const LineProblem& p : ps) {
    all +=
        std::to_string(p.line) + (p.severity == Severity::error ? " E " : " W ") + p.message + "\n";
  }
  return all;
}

// One row of a table of single lines, used for node lines and connect lines alike. The texts given
// as const char* are turned into std::string by the loops, so none of them may be null.
struct LineCase {
  const char* why;
  std::string text;  // one line; CR LF is added unless `ending` says otherwise
  const char* want;  // a piece of the one expected error, or "" for a good line
  // Stands last because it has a default: a row that gives three values gets CR LF, and only the
  // line-end cases spell out a fourth.
  const char* ending = "\r\n";
};

// Starts from one good line and damages one thing at a time, so a failure points at a single rule.
// Good rows that sit close to a limit, such as a name of exactly 40 or node 65535, guard against a
// check that is too strict.
TEST(ListCheckTest, EachNodeLineErrorKindOnItsOwn) {
  std::string good = Line("7");
  std::string l6 = Line("7", "115200");
  // The splices count from 0 while messages count columns from 1. So substr(0, 30) + x +
  // substr(31) replaces column 31, the column the CR message must name, and substr(0, 6) + five
  // characters + substr(11) replaces columns 7 to 11, where the position marker stands. Cutting a
  // deletion line to 10 characters ends it at its dot, which must be in column 10.
  const LineCase cases[] = {
      {"as written, 5-char speed", good, ""},
      {"3-char speed moves the later fields left", Line("7", "300"), ""},
      {"6-char speed moves them right", l6, ""},
      {"coordinator markers", Line("65535", "9600", "X", Position::net_coordinator), ""},
      {"blank and empty registrations",
       Line("7", "2400", "N", Position::area_coordinator, "555-123-4567", "      "), ""},
      {"registration cut at the field's width",
       Line("7", "1200", "N", Position::normal, "555-123-4567", "12345678"), ""},
      {"modem positions spaced out",
       Line("7", "9600", "N", Position::normal, "555-123-4567", "1", "<   $      ~"), ""},
      {"deletion line", DeletionLine(42).substr(0, 10), ""},
      {"five-digit deletion", DeletionLine(65535).substr(0, 10), ""},
      {"name of exactly 40", Line("7", "14400", std::string(40, 'n')), ""},
      {"no @", " " + good.substr(1), "no '@'"},
      {"empty line", "", "empty line"},
      {"node not a number", "@7x" + good.substr(3), "is not a number"},
      {"node over 65535", Line("65536"), "over 65535"},
      {"node 0", Line("0"), "node number 0"},
      {"leading zeros", Line("00042"), "node number 00042 begins with a zero"},
      {"deletion with a leading zero", "@042     .", "node number 042 begins with a zero"},
      {"one zero is node 0, not a leading zero", "@0       .", "node number 0 is not a node"},
      {"a quote inside the name", Line("7", "14400", "Joe\"s BBS"), "name holds a '\"'"},
      {"phone with a dot", Line("7", "14400", "N", Position::normal, "555.123-4567"),
       "is not ddd-ddd-dddd"},
      {"phone left blank", Line("7", "14400", "N", Position::normal, "   -   -    "),
       "is not ddd-ddd-dddd"},
      {"unknown speed", Line("7", "33600"), "unknown speed '33600'"},
      {"identifiers shifted one column",
       Line("7", "14400", "N", Position::normal, "555-123-4567", "1", " <|>!$/?+=\\_"),
       "out of position"},
      {"unknown identifier",
       Line("7", "14400", "N", Position::normal, "555-123-4567", "1", "<|>!$/?+=\\_X"),
       "unknown modem identifier 'X'"},
      {"registration with a letter",
       Line("7", "14400", "N", Position::normal, "555-123-4567", "12a"),
       "registration '12a' is not digits"},
      {"name without its quotes", good.substr(0, good.size() - 1), "no '\"' at the end"},
      {"name longer than 40", Line("7", "14400", std::string(41, 'n')), "longer than 40"},
      {"position marker unknown", good.substr(0, 6) + "  #  " + good.substr(11),
       "unknown position marker"},
      {"control character", good.substr(0, 30) + "\t" + good.substr(31), "control character 0x09"},
      {"a line end of CR alone", good.substr(0, 30) + "\r" + good.substr(31),
       "CR without LF in column 31: what follows it is read as part of this line"},
      {"LF alone", good, "LF alone", "\n"},
      {"no line end", good, "no line end", ""},
      {"line too long",
       "@7    .........................................................."
       "......................................................",
       "deletion line: the dot"},
      {"deletion with the dot elsewhere", "@42     .", "dot must stand in column 10"},
      {"line ends early", good.substr(0, 20), "line ends before"},
  };
  for (const LineCase& c : cases) {
    std::string bytes = c.text + c.ending;
    std::vector<LineProblem> ps = CheckNodeList(bytes);
    std::string all = Messages(ps);
    SCOPED_TRACE(std::string(c.why) + ": [" + c.text + "]\n" + all);
    // A good line must give no problem of either severity; a mere warning fails the row too.
    if (std::string(c.want).empty()) {
      EXPECT_TRUE(ps.empty());
    } else {
      // Needed before the all_of below, which is true of an empty vector. Being an ASSERT, it ends
      // the whole test, so the rows after a failing one are not tried.
      ASSERT_FALSE(ps.empty());
      EXPECT_NE(all.find(c.want), std::string::npos);
      EXPECT_TRUE(std::all_of(ps.begin(), ps.end(), [](const LineProblem& p) {
        return p.line == 1 && p.severity == Severity::error;
      }));
    }
  }
}

TEST(ListCheckTest, ASixDigitNodeIsOverTheLimitNotItsFirstFive) {
  // Taken as @12345, the line would show in the report as a change of another system.
  const std::string good = Line("7");
  // The extra digit is tried with the rest of the line both shifted and in place. In the first
  // deletion the dot is pushed to column 11, in the second it stays in column 10; likewise
  // substr(6) moves the later fields one column right and substr(7) leaves them where they belong.
  // The number must be refused however well the rest fits.
  const std::string cases[] = {
      "@123456   .",
      "@123456  .",
      "@123456" + good.substr(6),
      "@123456" + good.substr(7),
  };
  for (const std::string& text : cases) {
    std::vector<NodeListLine> lines;
    const std::string all = Messages(CheckNodeList(text + "\r\n", &lines));
    SCOPED_TRACE("[" + text + "]\n" + all);
    EXPECT_NE(all.find("node number 123456 is over 65535"), std::string::npos);
    // The line must not reach the caller at all, since a diff would act on it. The text after <<
    // is evaluated only if the check fails, so front() is not called on an empty vector.
    EXPECT_TRUE(lines.empty()) << "read as node " << lines.front().node;
  }
}

TEST(ListCheckTest, TooLongLineAndReadFields) {
  // With a 6-character speed and a 40-character name the line is at its longest, 97 characters.
  // Eight spaces more make the 105 that the message must give.
  std::string text = Line("7", "115200", std::string(40, 'n')) + std::string(8, ' ');
  std::vector<LineProblem> ps = CheckNodeList(text + "\r\n");
  std::string all = Messages(ps);
  EXPECT_NE(all.find("line too long (105 characters, at most 97)"), std::string::npos) << all;

  std::vector<NodeListLine> lines;
  // The lines read come back through the pointer, next to the returned problems. An empty result
  // here is a precondition for the field checks below, which assume both lines were accepted.
  ASSERT_TRUE(CheckNodeList(Line("12", "115200", "Gate", Position::group_coordinator,
                                 "555-000-1111", "4242") +
                                "\r\n" + DeletionLine(9).substr(0, 10) + "\r\n",
                            &lines)
                  .empty());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].node, 12);
  EXPECT_EQ(lines[0].position, Position::group_coordinator);
  EXPECT_EQ(lines[0].phone, "555-000-1111");
  EXPECT_EQ(lines[0].speed, "115200");
  EXPECT_EQ(lines[0].modem, kAllModemIdentifiers);
  EXPECT_EQ(lines[0].registration, "4242");
  EXPECT_EQ(lines[0].name, "Gate");
  // A deletion is handed on as a line of its own with the flag set, so the diff can apply it in
  // sequence. Line numbers count from 1.
  EXPECT_TRUE(lines[1].deletion);
  EXPECT_EQ(lines[1].node, 9);
  EXPECT_EQ(lines[1].line, 2);
}

TEST(ListCheckTest, NodeTwiceIsAWarningOnTheSecondLine) {
  std::string bytes =
      Line("7") + "\r\n" + Line("8") + "\r\n" + DeletionLine(7).substr(0, 10) + "\r\n";
  std::vector<LineProblem> ps = CheckNodeList(bytes);
  ASSERT_EQ(ps.size(), 1u) << Messages(ps);
  EXPECT_EQ(ps[0].line, 3);
  EXPECT_EQ(ps[0].severity, Severity::warning);
  EXPECT_EQ(ps[0].message, "node @7 listed twice (first on line 1)");
}

TEST(ListCheckTest, ConnectLines) {
  // Costs may have any number of spaces before the next link and may begin with the point. The
  // lone CR follows the nine characters of "@1 2=0.50", hence column 10. The 24-digit node must be
  // reported as over the limit with its digits intact, so it cannot be judged by a number that has
  // overflowed.
  const LineCase cases[] = {
      {"links with decimal costs", "@1 2=0.50 7=1.00  12=3", ""},
      {"cost written .5", "@1 2=.5", ""},
      {"no @", "1 2=0.50", "no '@'"},
      {"node of the line not a number", "@x 2=0.50", "is not a number"},
      {"link without =", "@1 2:0.50", "is not <node>=<cost>"},
      {"link node over 65535", "@1 70000=1.00", "over 65535"},
      {"digits past any integer", "@123456789012345678901234 1=1",
       "node number 123456789012345678901234 is over 65535"},
      {"cost not a decimal", "@1 2=1,50", "cost '1,50'"},
      {"two points", "@1 2=1.5.0", "is not a decimal"},
      {"negative cost", "@1 2=-1", "is not a decimal"},
      {"tab between links", "@1 2=0.50\t7=1", "control character 0x09"},
      {"CR alone between lines", "@1 2=0.50\r@2 1=0.50", "CR without LF in column 10"},
      {"LF alone", "@1 2=1", "LF alone", "\n"},
  };
  for (const LineCase& c : cases) {
    std::vector<LineProblem> ps = CheckConnectList(c.text + c.ending);
    std::string all = Messages(ps);
    SCOPED_TRACE(std::string(c.why) + ": [" + c.text + "]\n" + all);
    if (std::string(c.want).empty()) {
      EXPECT_TRUE(ps.empty());
    } else {
      // Looser than the node line test: the wanted text must be among the problems, but others may
      // stand beside it and their severity is not looked at.
      EXPECT_NE(all.find(c.want), std::string::npos);
    }
  }
  std::vector<LineProblem> ps = CheckConnectList("@1 2=1 2=1.5 1=0\r\n@2 1=1\r\n@1 7=2\r\n@3\r\n");
  EXPECT_EQ(Messages(ps),
            "1 W link to @2 listed twice\n"
            "1 W @1 links to itself\n"
            "3 W node @1 listed twice (first on line 1)\n"
            "4 W no links after the node\n");
}

// A line of a million wrong links is a million problems, and so is a file of wrong lines: past
// the most a line or a file lists, the rest are counted in one problem of each kind, and the
// report counts every error.
TEST(ListCheckTest, ProblemsPastTheMostListedAreCounted) {
  const int most = kMostListedLineProblems;
  // Builds one long "@1" line with the same links n times over, so that all its problems share a
  // single line number and meet the limit for one line.
  auto repeat = [](const char* link, int n) {
    std::string line = "@1";
    for (int i = 0; i < n; ++i) line += link;
    return line + "\r\n";
  };
  const struct {
    const char* why;
    std::string text;
    std::string last;  // the last problems
    int errors;        // in the report's summary
  } cases[] = {
      {"as many as are listed", repeat(" 2=x", most),
       "1 E cost 'x' of the link to 2 is not a decimal\n", most},
      {"errors past them", repeat(" 2=x", most + 5000),
       "1 E 5000 more errors on this line, not listed\n", most + 5000},
      {"warnings past them", repeat(" 2=1", most + 7),
       "1 W 6 more warnings on this line, not listed\n", 0},
      {"both, and the next line on its own", repeat(" 2=x 2=1", most) + "@2 3=x\r\n",
       "1 E 49 more errors on this line, not listed\n"
       "1 W 50 more warnings on this line, not listed\n"
       "2 E cost 'x' of the link to 3 is not a decimal\n",
       most + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<LineProblem> ps = CheckConnectList(c.text);
    const std::string all = Messages(ps);
    ASSERT_FALSE(ps.empty());
    // The subtraction below is unsigned; were the output shorter than the expected tail, it would
    // wrap round to a huge offset and substr would throw.
    ASSERT_GE(all.size(), c.last.size()) << all;
    EXPECT_EQ(all.substr(all.size() - c.last.size()), c.last);
    // Room for the listed problems, one counting line for errors, one for warnings, and the single
    // error of the second line in the mixed row.
    EXPECT_LE(ps.size(), static_cast<std::size_t>(most) + 3);
    GcUpdateFiles f;
    f.group = 1;
    f.update_connect = c.text;
    const std::string summary = BuildGcUpdateReport(f)[0].text;
    // The leading space and the semicolon pin the whole number, so that 100 is not found inside
    // 5100. The summary must count the unlisted errors as well, which a count of the returned
    // problems would miss.
    EXPECT_NE(summary.find(platform::Format(" %d errors;", c.errors)), std::string::npos)
        << summary;
  }

  // Five errors on each line, and from the second on a warning for the node listed again.
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "@1 2=x 3=x 4=x 5=x 6=x\r\n";
  std::vector<LineProblem> ps = CheckConnectList(lines);
  // The limit for the whole file, then one counting problem for errors and one for warnings.
  ASSERT_EQ(ps.size(), kMostListedProblems + 2);
  EXPECT_EQ(Messages({ps.end() - 3, ps.end()}),
            "87382 E cost 'x' of the link to 4 is not a decimal\n"
            "0 E 63092 more errors in the file, not listed\n"
            "0 W 12619 more warnings in the file, not listed\n");
  GcUpdateFiles f;
  f.group = 1;
  f.update_connect = lines;
  const std::vector<ReportLine> report = BuildGcUpdateReport(f);
  EXPECT_NE(report[0].text.find(" 500000 errors;"), std::string::npos);
  // The file as a whole has no line number to give, in the report or in the compilers' form.
  EXPECT_TRUE(std::any_of(report.begin(), report.end(), [](const ReportLine& l) {
    return l.text == "  63092 more errors in the file, not listed";
  }));
  TestTree t;
  t.Write("CONNECT.1", lines);
  platform::BufferPort out;
  platform::BufferPort err;
  EXPECT_EQ(RunCheckList({t.dir() + "CONNECT.1"}, out, err), 1);
  EXPECT_NE(
      out.text.find("\n" + t.dir() + "CONNECT.1: 63092 more errors in the file, not listed\n" +
                    t.dir() + "CONNECT.1: warning: 12619 more warnings in the file, not listed\n"),
      std::string::npos)
      << out.text.substr(out.text.size() - 300);
}

// What follows a ^Z is not read, in either kind of list: one warning after the last line read; a
// ^Z that ends the file is no warning.
TEST(ListCheckTest, TextAfterTheEndOfFileMarkIsAWarningInEitherList) {
  const std::string node_lines = Line("7") + "\r\n" + Line("8") + "\r\n";
  const std::string connect_lines = "@1 2=1\r\n@2 1=1\r\n";
  const std::string warning = "3 W text after the end-of-file mark (^Z) is not read\n";
  EXPECT_EQ(Messages(CheckNodeList(node_lines + "\x1A" + Line("9") + "\r\n")), warning);
  // The hex escape ends at '@' because that is no hex digit. A digit or a letter from A to F
  // straight after \x1A in the same literal would be taken into the escape.
  EXPECT_EQ(Messages(CheckConnectList(connect_lines + "\x1A@3 1=1\r\n")), warning);
  EXPECT_EQ(Messages(CheckNodeList(node_lines + "\x1A")), "");
  EXPECT_EQ(Messages(CheckConnectList(connect_lines + "\x1A")), "");
  // A file padded with ^Z to a record's size has nothing after its mark either.
  EXPECT_EQ(Messages(CheckNodeList(node_lines + std::string(7, '\x1A'))), "");
  EXPECT_EQ(Messages(CheckConnectList(connect_lines + std::string(7, '\x1A'))), "");
  // A run of marks is looked past as a whole: real text behind the second ^Z still brings the
  // warning, and only one.
  EXPECT_EQ(Messages(CheckNodeList(node_lines + "\x1A\x1A" + Line("9") + "\r\n")), warning);
}

// A message quotes the start of a piece that runs on for megabytes, not all of it.
TEST(ListCheckTest, MessagesQuoteOnlyTheStartOfAHugePiece) {
  const std::string huge(std::size_t{1} << 20, '7');
  // The quote is 40 characters and then three dots. Where the piece begins with an x, that letter
  // takes one of the 40, which is why those rows expect only 39 sevens after it.
  const std::string start = huge.substr(0, 40) + "...";
  const std::string node_line = Line("7", huge);
  struct Case {
    const char* why;
    std::vector<LineProblem> problems;
    std::string want;
  };
  const Case cases[] = {
      {"speed", CheckNodeList(node_line + "\r\n"), "unknown speed '" + start + "'"},
      {"node number", CheckNodeList("@" + huge + "\r\n"), "node number " + start + " is over"},
      {"connect node", CheckConnectList("@x" + huge + " 1=1\r\n"), "node 'x" + huge.substr(0, 39)},
      {"link", CheckConnectList("@1 " + huge + "\r\n"), "link '" + start + "' is not"},
      {"cost", CheckConnectList("@1 2=x" + huge + "\r\n"), "cost 'x" + huge.substr(0, 39)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_FALSE(c.problems.empty());
    bool found = false;
    for (const LineProblem& p : c.problems) {
      // The bound covers every problem the line raises, not just the wanted one, because any
      // message could carry the huge text along. The failure output is cut for the same reason.
      EXPECT_LT(p.message.size(), 200u) << p.message.substr(0, 200);
      found = found || p.message.find(c.want) != std::string::npos;
    }
    EXPECT_TRUE(found) << Messages(c.problems).substr(0, 500);
  }
}

TEST(ListCheckTest, DiffAddsChangesAndDeletes) {
  // The heading shows that text in the current list which is no node line is passed over by the
  // diff instead of stopping it or counting as a node.
  std::string current = "A heading line that is no node line\r\n" + Line("1", "9600", "One") +
                        "\r\n" + Line("2", "14400", "Two") + "\r\n" + Line("3", "2400", "Three") +
                        "\r\n";
  std::vector<NodeListLine> update;
  ASSERT_TRUE(
      CheckNodeList(Line("4", "9600", "Four") + "\r\n" +
                        Line("2", "28800", "Two Too", Position::group_coordinator, "555-999-0000") +
                        "\r\n" + DeletionLine(3).substr(0, 10) + "\r\n" +
                        DeletionLine(5).substr(0, 10) + "\r\n" + Line("1", "9600", "One") + "\r\n",
                    &update)
          .empty());
  // The current list goes in as raw bytes and the update as lines already read. The last argument
  // is the name that warnings use for the current list. Five update lines come out as three
  // changes, one warning and one unchanged line.
  NodeListDiff d = DiffNodeList(current, update, "BBSLIST.2");
  ASSERT_EQ(d.changes.size(), 3u);
  EXPECT_EQ(d.changes[0].kind, ChangeKind::added);
  EXPECT_EQ(d.changes[0].node, 4);
  EXPECT_EQ(d.changes[0].name, "Four");
  EXPECT_EQ(d.changes[1].kind, ChangeKind::changed);
  EXPECT_EQ(d.changes[1].node, 2);
  // Only the fields that differ are named, each with its old and new value and in this fixed
  // order; registration and modem are the same in both lines and stay out.
  EXPECT_EQ(d.changes[1].fields,
            (std::vector<std::string>{"position normal -> GC", "phone 555-123-4567 -> 555-999-0000",
                                      "speed 14400 -> 28800", "name \"Two\" -> \"Two Too\""}));
  EXPECT_EQ(d.changes[2].kind, ChangeKind::deleted);
  EXPECT_EQ(d.changes[2].node, 3);
  EXPECT_EQ(d.changes[2].name, "Three");
  ASSERT_EQ(d.warnings.size(), 1u);
  // Deleting a node that is not there changes nothing, so it must appear as a warning and not
  // among the changes.
  EXPECT_EQ(d.warnings[0].line, 4);
  EXPECT_EQ(d.warnings[0].message, "deletion of @5, which BBSLIST.2 does not list");
  EXPECT_EQ(d.unchanged, 1);
}

// The nodes apply an update's lines in order, so each line is described against the list as
// the lines before it have left it.
TEST(ListCheckTest, DiffTakesEachLineAfterTheOnesBeforeIt) {
  const std::string one = Line("1", "9600", "One");
  const std::string two = Line("2", "14400", "Two");
  const std::string del1 = DeletionLine(1).substr(0, 10);
  const std::string del9 = DeletionLine(9).substr(0, 10);
  struct Case {
    const char* why;
    std::vector<std::string> update;
    const char* want;  // changes, then "W" warnings, then the count of unchanged lines
  };
  // A deletion takes the node out of the running list, so listing it again is "added", even with a
  // new speed, and never "changed". A second speed is compared with the first update line, 2400 ->
  // 300, not with the original 9600. The unchanged count is of nodes and not of lines: {one, two,
  // one} gives 2, and a repeat of a node that the update itself added gives 0.
  const Case cases[] = {
      {"deleted and listed again as it was", {del1, one}, "1 deleted @1 One\n2 added @1 One\n0\n"},
      {"listed again with a new speed",
       {del1, Line("1", "2400", "One")},
       "1 deleted @1 One\n2 added @1 One\n0\n"},
      {"added, then deleted again",
       {Line("9", "300", "Nine"), del9},
       "1 added @9 Nine\n2 deleted @9 Nine\n0\n"},
      {"deleted twice",
       {del1, del1},
       "1 deleted @1 One\nW 2 deletion of @1, which line 1 deleted already\n0\n"},
      {"changed twice: the second against the first",
       {Line("1", "2400", "One"), Line("1", "300", "One")},
       "1 changed @1 One: speed 9600 -> 2400\n2 changed @1 One: speed 2400 -> 300\n0\n"},
      {"a new node on two lines is added once",
       {Line("9", "300", "Nine"), Line("9", "300", "Nine")},
       "1 added @9 Nine\n0\n"},
      {"the list's own line twice is counted once", {one, one}, "1\n"},
      {"the list's own line, then a change of it",
       {one, Line("1", "2400", "One")},
       "2 changed @1 One: speed 9600 -> 2400\n1\n"},
      {"two of the list's lines, one repeated", {one, two, one}, "2\n"},
  };
  const std::string current = one + "\r\n" + two + "\r\n";
  for (const Case& c : cases) {
    std::string bytes;
    for (const std::string& l : c.update) bytes += l + "\r\n";
    std::vector<NodeListLine> update;
    // The problems are left aside on purpose: several rows repeat a node, which raises a warning
    // here but still hands on both lines.
    CheckNodeList(bytes, &update);
    const NodeListDiff d = DiffNodeList(current, update, "BBSLIST.2");
    std::string got;
    // Renders the whole diff as text, so that a change too many or in the wrong place fails the
    // row just as a missing one does.
    for (const NodeListChange& ch : d.changes) {
      const char* kind = ch.kind == ChangeKind::added     ? "added"
                         : ch.kind == ChangeKind::deleted ? "deleted"
                                                          : "changed";
      got += std::to_string(ch.line) + " " + kind + " @" + std::to_string(ch.node) + " " + ch.name;
      for (std::size_t i = 0; i < ch.fields.size(); ++i) got += (i ? ", " : ": ") + ch.fields[i];
      got += "\n";
    }
    for (const LineProblem& w : d.warnings) {
      got += "W " + std::to_string(w.line) + " " + w.message + "\n";
    }
    got += std::to_string(d.unchanged) + "\n";
    EXPECT_EQ(got, c.want) << c.why;
  }
}

TEST(ListCheckTest, ConnectDiffComparesCostsByValue) {
  // A cost of .5 equals 0.50, so that link is no change, while the reported costs keep the
  // spelling of their files. Unlike a node list update, the new connect list stands for the whole:
  // @2 is absent from it, so its link to @1 is dropped without any deletion line.
  std::vector<LinkChange> c =
      DiffConnectList("@1 2=0.50 3=1.00\r\n@2 1=0.50\r\n", "@1 2=.5 3=1.25 4=2\r\n");
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].kind, LinkChangeKind::repriced);
  EXPECT_EQ(c[0].to, 3);
  EXPECT_EQ(c[0].old_cost, "1.00");
  EXPECT_EQ(c[0].new_cost, "1.25");
  EXPECT_EQ(c[1].kind, LinkChangeKind::added);
  EXPECT_EQ(c[1].to, 4);
  EXPECT_EQ(c[2].kind, LinkChangeKind::dropped);
  EXPECT_EQ(c[2].from, 2);
  EXPECT_EQ(c[2].to, 1);
}

// The update's links by node and then link, then the list's dropped ones in the same order; a
// link listed twice counts where it is first listed.
TEST(ListCheckTest, ConnectReportOrderAndRepeatedLinks) {
  GcUpdateFiles f;
  f.group = 3;
  // Lines of the same node are taken together: @1 -> @4 stands on the second @1 line and still
  // matches the update. @1 -> @3 is listed at 5 and then at 7, so its dropped cost is 5. In the
  // update @2 -> @1 is first 4.0, equal to the old 4, and the later 9 is ignored. Nodes 300 and
  // 65535 show that sorting goes by number and not by text.
  f.current_connect = "@3 1=1 2=2\r\n@1 9=1 3=5\r\n@2 1=4\r\n@1 3=7 4=1\r\n@300 2=1\r\n";
  f.update_connect = "@2 1=4.0 5=1 1=9 300=1\r\n@1 4=1 2=3 65535=1\r\n@3 2=2.5\r\n@2 5=3\r\n";
  std::string got;
  for (const ReportLine& l : BuildGcUpdateReport(f)) {
    // Keeps the summary and the changes only; the repeated nodes and links also bring warnings,
    // which would blur the order under test.
    if (l.role == ReportRole::summary || l.role == ReportRole::change) got += l.text + "\n";
  }
  EXPECT_EQ(got,
            "GC-3: 0 lines, 0 added, 0 changed, 0 deleted, 0 errors; links: 4 added, 4 dropped, 1 "
            "re-priced\n"
            "  link @1 -> @2 added, cost 3\n"
            "  link @1 -> @65535 added, cost 1\n"
            "  link @2 -> @5 added, cost 1\n"
            "  link @2 -> @300 added, cost 1\n"
            "  link @3 -> @2 re-priced 2 -> 2.5\n"
            "  link @1 -> @3 dropped (cost was 5)\n"
            "  link @1 -> @9 dropped (cost was 1)\n"
            "  link @3 -> @1 dropped (cost was 1)\n"
            "  link @300 -> @2 dropped (cost was 1)\n");
}

TEST(ListCheckTest, ReportSumsUpWarnsAndMarksThePendingLine) {
  GcUpdateFiles f;
  f.group = 3;
  f.current_list = Line("1", "9600", "One") + "\r\n" + Line("2", "9600", "Two") + "\r\n";
  // One line for each outcome: added, changed, deleted, unreadable, added although the node table
  // puts @6 in another group, and a repeat of the first line.
  f.update_list = Line("5", "9600", "Five") + "\r\n" + Line("2", "2400", "Two") + "\r\n" +
                  DeletionLine(1).substr(0, 10) + "\r\n" + "@9 broken\r\n" +
                  Line("6", "300", "Six") + "\r\n" + Line("5", "9600", "Five") + "\r\n";
  f.pending_list = Line("8", "9600", "Mine") + "\r\n" + DeletionLine(2).substr(0, 10) + "\r\n";
  f.update_connect = "@1 2=1.00\r\n";
  f.current_connect = "@1 2=0.50 5=1\r\n";
  f.nodes = {{6, "", "Six", 4, 300, 0}, {1, "", "One", 3, 9600, 0}};
  std::vector<ReportLine> r = BuildGcUpdateReport(f);
  // The two lines read by index below have fixed places: the summary comes first and the notice
  // about pending lines directly after it.
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[0].role, ReportRole::summary);
  // @5 on line 6 repeats line 1: added once.
  EXPECT_EQ(r[0].text,
            "GC-3: 6 lines, 2 added, 1 changed, 1 deleted, 2 errors; "
            "links: 0 added, 1 dropped, 1 re-priced");
  EXPECT_EQ(r[1].role, ReportRole::pending);
  EXPECT_EQ(r[1].text, "Accepting replaces your 2 pending lines for group 3");
  // Matches role and text together, so the right words under the wrong role still fail. It refers
  // to r and does not copy it, so it looks at whatever report r holds when called.
  auto has = [&](ReportRole role, const std::string& text) {
    return std::any_of(r.begin(), r.end(),
                       [&](const ReportLine& l) { return l.role == role && l.text == text; });
  };
  std::string all;
  for (const ReportLine& l : r)
    all += std::to_string(static_cast<int>(l.role)) + " " + l.text + "\n";
  SCOPED_TRACE(all);
  // The report is for group 3, and its headings carry the suffix 259, which is 256 more.
  EXPECT_TRUE(has(ReportRole::heading, "BBSLIST.259:"));
  EXPECT_TRUE(has(ReportRole::error, "  line 4: line ends before the position marker (column 7)"));
  EXPECT_TRUE(has(ReportRole::warning, "  line 6: node @5 listed twice (first on line 1)"));
  EXPECT_TRUE(has(ReportRole::warning, "  line 5: @6 is a node of group 4 in BBSDATA.NET"));
  EXPECT_TRUE(has(ReportRole::change, "  line 1: added @5 \"Five\""));
  EXPECT_TRUE(has(ReportRole::change, "  line 2: changed @2 \"Two\": speed 9600 -> 2400"));
  EXPECT_TRUE(has(ReportRole::change, "  line 3: deleted @1 \"One\""));
  EXPECT_TRUE(has(ReportRole::heading, "CONNECT.259:"));
  EXPECT_TRUE(has(ReportRole::change, "  link @1 -> @2 re-priced 0.50 -> 1.00"));
  EXPECT_TRUE(has(ReportRole::change, "  link @1 -> @5 dropped (cost was 1)"));

  // A connect update alone does not touch what is pending.
  f.update_list.reset();
  r = BuildGcUpdateReport(f);
  EXPECT_FALSE(std::any_of(r.begin(), r.end(),
                           [](const ReportLine& l) { return l.role == ReportRole::pending; }));
}

TEST(ListCheckTest, AnUpdateLongerThanAnyListIsNotCheckedLineByLine) {
  // Each "@1" line is several problems: line by line, a list of this size reports millions.
  std::string junk;
  // The <= makes one line more than the limit, the smallest list that is refused as a whole.
  for (std::size_t i = 0; i <= kMostCheckedLines; ++i) junk += "@1\r\n";
  GcUpdateFiles f;
  f.group = 3;
  // Counting the text behind the mark too would double the number of lines in the expected
  // message.
  f.update_list = junk + "\x1A" + junk;  // what follows the ^Z is no line
  f.update_connect = junk;
  std::string all;
  for (const ReportLine& l : BuildGcUpdateReport(f)) {
    // Roles are printed as numbers and the expected text holds 0, 1 and 2 for summary, heading and
    // error, so reordering ReportRole breaks this comparison.
    all += std::to_string(static_cast<int>(l.role)) + " " + l.text + "\n";
  }
  const std::string count = std::to_string(kMostCheckedLines + 1);
  EXPECT_EQ(all,
            "0 GC-3: " + count +
                " lines, 0 added, 0 changed, 0 deleted, 2 errors; links: 0 added, 0 dropped, 0 "
                "re-priced\n"
                "1 BBSLIST.259:\n"
                "2   " +
                count +
                " lines, more than any node list holds: not checked line by "
                "line\n"
                "1 CONNECT.259:\n"
                "2   " +
                count +
                " lines, more than any connect list holds: not checked line "
                "by line\n");
  // One line fewer is checked as any list is.
  f.update_list = junk.substr(4);
  f.update_connect.reset();
  EXPECT_GT(BuildGcUpdateReport(f).size(), kMostCheckedLines);
}

TEST(ListCheckTest, KindFromTheNameInAnyCase) {
  // Only the last part of the path decides, after a slash, a backslash or a drive's colon. A bare
  // BBSLIST without a number has no kind, and neither has a file that merely lies in a directory
  // named like a list.
  EXPECT_EQ(ListKindFromName("BBSLIST.259"), ListKind::node_list);
  EXPECT_EQ(ListKindFromName("net/bbslist.0"), ListKind::node_list);
  EXPECT_EQ(ListKindFromName("NET\\Connect.3"), ListKind::connect_list);
  EXPECT_EQ(ListKindFromName("C:BBSLIST.2"), ListKind::node_list);
  EXPECT_EQ(ListKindFromName("BBSLIST"), std::nullopt);
  EXPECT_EQ(ListKindFromName("CONNECT.NET/x"), std::nullopt);
}

TEST(ListCheckTest, ReadsOnlyOrdinaryFilesOfBoundedSize) {
  TestTree t;
  t.Write("BBSLIST.1", "x");
  std::string out;
  bool missing = false;
  std::string error;
  EXPECT_TRUE(ReadListFile(t.dir() + "BBSLIST.1", out, missing, error)) << error;
  EXPECT_EQ(out, "x");
  EXPECT_FALSE(ReadListFile(t.dir() + "BBSLIST.2", out, missing, error));
  // The flag sets an absent file apart from one that is there but cannot be used. The directory
  // below must turn it back to false, so a value left over from this call does not linger.
  EXPECT_TRUE(missing);
  std::filesystem::create_directory(t.path("BBSLIST.3"));
  EXPECT_FALSE(ReadListFile(t.dir() + "BBSLIST.3", out, missing, error));
  EXPECT_FALSE(missing);
  EXPECT_NE(error.find("not an ordinary file"), std::string::npos);
  // Growing the file by one byte past the limit avoids writing 16 MiB by hand: 16 777 216 is the
  // most allowed, and the message groups the digits with spaces.
  std::filesystem::resize_file(t.path("BBSLIST.1"), kMaxListFileSize + 1);
  EXPECT_FALSE(ReadListFile(t.dir() + "BBSLIST.1", out, missing, error));
  EXPECT_NE(error.find("too large"), std::string::npos);
  EXPECT_EQ(error, t.dir() + "BBSLIST.1: too large for a node list (16 777 217 bytes)");
  EXPECT_FALSE(missing);
  // The same bytes under another name show that the wording follows the kind given by the name,
  // here in lower case, and not the contents.
  std::filesystem::rename(t.path("BBSLIST.1"), t.path("connect.1"));
  EXPECT_FALSE(ReadListFile(t.dir() + "connect.1", out, missing, error));
  EXPECT_EQ(error, t.dir() + "connect.1: too large for a connect list (16 777 217 bytes)");
}

TEST(ListCheckTest, CheckListPrintsFileLineMessageAndStatus) {
  TestTree t;
  t.Write("BBSLIST.1", Line("7") + "\r\n" + Line("7") + "\r\n");
  t.Write("bbslist.2", Line("7") + "\r\n");
  t.Write("CONNECT.1", "@1 2=x\r\n");
  platform::BufferPort out;
  platform::BufferPort err;
  // Status 0 goes with no output at all, 1 with problems found, and 2 with a file that could not
  // be checked.
  EXPECT_EQ(RunCheckList({t.dir() + "bbslist.2"}, out, err), 0);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(RunCheckList({t.dir() + "BBSLIST.1", t.dir() + "CONNECT.1"}, out, err), 1);
  EXPECT_EQ(out.text, t.dir() + "BBSLIST.1:2: warning: node @7 listed twice (first on line 1)\n" +
                          t.dir() + "CONNECT.1:1: cost 'x' of the link to 2 is not a decimal\n");
  // The port gathers text over several calls, so it has to be emptied before output is compared
  // again.
  out.text.clear();
  // The first file has an error, which alone would give 1; the file that does not exist raises the
  // status to 2 for the whole run.
  EXPECT_EQ(RunCheckList({t.dir() + "CONNECT.1", t.dir() + "BBSLIST.9"}, out, err), 2);
  EXPECT_NE(err.text.find("BBSLIST.9"), std::string::npos);
  EXPECT_EQ(RunCheckList({t.dir() + "NOTALIST.1"}, out, err), 2);

  // The group list is passed over with a note, whatever the shell's glob brought along.
  t.Write("BBSLIST.0", "Area list\r\n:A\r\n1 First\r\n");
  out.text.clear();
  err.text.clear();
  // The group list is skipped and the next file still checked. The only problem printed is a
  // warning, and the status is 1 all the same.
  EXPECT_EQ(RunCheckList({t.dir() + "bbslist.0", t.dir() + "BBSLIST.1"}, out, err), 1);
  EXPECT_EQ(err.text, t.dir() + "bbslist.0: the group list, not a node list; not checked\n");
  EXPECT_EQ(out.text, t.dir() + "BBSLIST.1:2: warning: node @7 listed twice (first on line 1)\n");
}

}  // namespace
}  // namespace nodelist

namespace nodelist {
namespace {

TEST(ListCheckTest, ReadsTheGroupsFilesFromTheNetworkDirectory) {
  TestTree t;
  t.Write("BBSLIST.259", Line("4", "9600", "Four") + "\r\n");
  // Written in lower case while the others are in upper case: the group's files must be found
  // whatever the case of their names.
  t.Write("bbslist.3", Line("1", "9600", "One") + "\r\n");
  t.Write("CONNECT.259", "@4 1=1\r\n");
  t.WriteNodes({{4, "", "Four", 5, 9600, 0}});
  GcUpdateFiles f;
  std::string error;
  ASSERT_TRUE(ReadGcUpdateFiles(t.dir(), 3, f, error)) << error;
  EXPECT_TRUE(f.update_list && f.current_list && f.update_connect);
  // Files that do not exist leave their optional empty and are no failure, so a group with no
  // pending list and no connect list yet can still be reported on.
  EXPECT_FALSE(f.pending_list || f.current_connect);
  ASSERT_EQ(f.nodes.size(), 1u);
  std::vector<ReportLine> r = BuildGcUpdateReport(f);
  // With no current connect list every link of the update counts as added.
  EXPECT_EQ(r[0].text,
            "GC-3: 1 lines, 1 added, 0 changed, 0 deleted, 0 errors; "
            "links: 1 added, 0 dropped, 0 re-priced");
  EXPECT_TRUE(std::any_of(r.begin(), r.end(), [](const ReportLine& l) {
    return l.text == "  line 1: @4 is a node of group 5 in BBSDATA.NET";
  }));

  // A list that cannot be read stops the report rather than passing for a missing one.
  std::filesystem::create_directory(t.path("BBSLIST.515"));
  EXPECT_FALSE(ReadGcUpdateFiles(t.dir(), 3, f, error));
  EXPECT_NE(error.find("BBSLIST.515"), std::string::npos) << error;
}

}  // namespace
}  // namespace nodelist
