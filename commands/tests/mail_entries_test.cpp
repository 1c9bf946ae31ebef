/*
 * Checks how typed entries become an e-mail addressee or a post's sub-type, and that EmailSomeone
 * acts on that choice. The first two tests call the choosing functions alone, on text. The
 * fixture's tests send through a temporary network and read the packet, or the refusal.
 */
#include "commands/mail_entries.h"

#include "commands/tests/command_fixture.h"

namespace commands_test {
namespace {

// A first character from 1 to 9 makes the entry a number, read up to the first non-digit: "9abc"
// is user 9. A leading 0 or blank, or an empty entry, makes it a name, kept in capitals. A number
// past 65535 stays a number, with number_fits false.
TEST(EntriesTest, EmailUserEntryPicksNumberOrName) {
  struct Row {
    const char* typed;
    bool by_number;
    std::uint16_t number;
    const char* name;
    bool fits = true;
  };
  for (const Row& r :
       {Row{"12", true, 12, ""}, Row{"9abc", true, 9, ""},
        Row{"0", false, 0, "0"},  // 0 first counts as a name
        Row{"012", false, 0, "012"}, Row{"sysop", false, 0, "SYSOP"}, Row{" 5", false, 0, " 5"},
        Row{"", false, 0, ""}, Row{"65535", true, 65535, ""},
        Row{"65537", true, 0, "", false}}) {  // not wrapped to user 1
    commands::EmailAddressee a = commands::ChooseEmailAddressee(r.typed);
    EXPECT_EQ(a.by_number, r.by_number) << r.typed;
    EXPECT_EQ(a.number_fits, r.fits) << r.typed;
    EXPECT_EQ(a.user_number, r.number) << r.typed;
    EXPECT_EQ(a.user_name, r.name) << r.typed;
  }
}

// A byte such as \x84 is left alone by the upper-casing, so by itself it sets no flag, while
// "\x84z" does because of its z.
TEST(EntriesTest, PostNameFlagIsSetExactlyWhenUpperCasingChangedALetter) {
  struct Row {
    const char* typed;
    const char* sub_type;
    bool by_name;
  };
  for (const Row& r :
       {Row{"general", "GENERAL", true}, Row{"12", "12", false}, Row{"GENERAL", "GENERAL", false},
        Row{"Gen1", "GEN1", true}, Row{"\x84z", "\x84Z", true}, Row{"\x84", "\x84", false},
        Row{"", "", false}}) {
    commands::PostSubType p = commands::ChoosePostSubType(r.typed);
    EXPECT_EQ(p.sub_type, r.sub_type) << r.typed;
    EXPECT_EQ(p.by_name, r.by_name) << r.typed;
  }
}

class EmailSomeoneTest : public CommandTest {};

TEST_F(EmailSomeoneTest, SendsByNumberOrByNameAsTheEntrySays) {
  struct Row {
    const char* typed;
    std::uint16_t main_type;
    std::uint16_t to_user;
    // A name goes in front of the message with a zero byte after it; a number stands in the
    // header's to_user instead.
    std::string prefix;  // bytes before the message
  };
  for (const Row& r : {Row{"12", 2, 12, ""}, Row{"0", 7, 0, std::string("0") + '\0'},
                       Row{"sysop", 7, 0, std::string("SYSOP") + '\0'}}) {
    tree.Remove("NET\\P99.NET");
    MakeNet({{5, 1}});
    user.body = "body";
    ASSERT_TRUE(commands::EmailSomeone(status, user, s, r.typed, 5, "T")) << r.typed;
    auto packets = Spool();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].main_type, r.main_type) << r.typed;
    EXPECT_EQ(packets[0].to_user, r.to_user) << r.typed;
    std::string payload(packets[0].payload.begin(), packets[0].payload.end());
    EXPECT_EQ(payload.substr(0, r.prefix.size() + 2), r.prefix + "T\r") << r.typed;
  }
}

// The menu refuses a user number past 65535 before it asks for the node; the command refuses it
// as well, with the menu's words: wrapped, 65541 would mail user 5.
TEST_F(EmailSomeoneTest, AUserNumberPast16BitsIsRefusedNotWrapped) {
  for (const char* typed : {"65541", "70000", "99999x"}) {
    SCOPED_TRACE(typed);
    tree.Remove("NET\\P99.NET");
    // A port of its own per entry, so that failures() starts from nothing and must be exactly 1.
    platform::BufferPort out;
    user.events.clear();
    MakeNet({{5, 1}});
    user.body = "body";
    EXPECT_FALSE(commands::EmailSomeone(out, user, s, typed, 5, "T"));
    const std::string entry = commands::UpperCaseEntry(typed);
    EXPECT_EQ(out.text,
              "\r\n  Invalid user number " + entry + " (a user number is 0 to 65535)!  Aborting!");
    EXPECT_EQ(out.failures(), 1);
    EXPECT_TRUE(user.events.empty()) << "no editor";
    EXPECT_FALSE(tree.Exists("NET\\P99.NET")) << "nothing sent";
  }
}

}  // namespace
}  // namespace commands_test
