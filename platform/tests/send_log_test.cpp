#include "platform/send_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

std::string Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What follows the date and time of each line.
std::string Texts(const std::string& log) {
  std::string texts;
  std::size_t at = 0;
  while (at < log.size()) {
    const std::size_t end = log.find('\n', at);
    texts += log.substr(at + 20, end - at - 20) + ";";
    at = end + 1;
  }
  return texts;
}

TEST(SendLog, ARotatedLogIsLeftForTheNewFileAndALinkInItsPlaceIsRefused) {
  testing::TempDir t;
  SetSendLogPath("KORVEX.LOG");
  std::string error;
  ASSERT_TRUE(WriteSendLogLine("one", error)) << error;
  std::filesystem::rename("KORVEX.LOG", "KORVEX.LOG.1");
  // Kept open: a line right after the rotation still goes where the run began.
  ASSERT_TRUE(WriteSendLogLine("two", error)) << error;
  std::this_thread::sleep_for(std::chrono::milliseconds(kSendLogRecheckMs + 50));
  ASSERT_TRUE(WriteSendLogLine("three", error)) << error;
  EXPECT_EQ(Texts(Read("KORVEX.LOG.1")), "one;two;");
  EXPECT_EQ(Texts(Read("KORVEX.LOG")), "three;");

  // Rotated again, and a link put where the log was: never written through.
  std::filesystem::rename("KORVEX.LOG", "KORVEX.LOG.2");
  std::filesystem::create_symlink("KORVEX.LOG.1", "KORVEX.LOG");
  std::this_thread::sleep_for(std::chrono::milliseconds(kSendLogRecheckMs + 50));
  EXPECT_FALSE(WriteSendLogLine("four", error));
  EXPECT_NE(error.find("Couldn't open KORVEX.LOG"), std::string::npos) << error;
  EXPECT_EQ(Texts(Read("KORVEX.LOG.1")), "one;two;");
  EXPECT_EQ(Texts(Read("KORVEX.LOG.2")), "three;");
  SetSendLogPath("");
}

TEST(SendLog, AFailureNamesTheSendItStopped) {
  testing::TempDir t;
  SetSendLogPath("KORVEX.LOG");
  BufferPort out;
  NoteFailure(out, "File BBSLIST.7 Not found");  // no send under way: the reason alone
  {
    FailureSubject send("file WWIVNEWS.NET to the net");
    NoteFailure(out, "Couldn't write NET\\NET.TMP: No space left on device");
    // A reason that begins with the send says it already.
    NoteFailure(out, "file WWIVNEWS.NET to the net; destinations: 3; bytes: 9; refused");
    {
      FailureSubject inner("SSM to @12");
      NoteFailure(out, "No systems in BBSDATA.NET");
    }
    NoteFailure(out, "No systems in BBSDATA.NET");
  }
  NoteFailure(out, "Unknown command line argument /Z");
  SetSendLogPath("");
  EXPECT_EQ(out.failures(), 6);
  EXPECT_EQ(Texts(Read("KORVEX.LOG")),
            "FAILED: File BBSLIST.7 Not found;"
            "FAILED: file WWIVNEWS.NET to the net: Couldn't write NET\\NET.TMP: No space left on "
            "device;"
            "FAILED: file WWIVNEWS.NET to the net; destinations: 3; bytes: 9; refused;"
            "FAILED: SSM to @12: No systems in BBSDATA.NET;"
            "FAILED: file WWIVNEWS.NET to the net: No systems in BBSDATA.NET;"
            "FAILED: Unknown command line argument /Z;");
}

TEST(SendLog, ControlCodesInATextCannotMakeALineOfTheirOwn) {
  testing::TempDir t;
  SetSendLogPath("KORVEX.LOG");
  std::string error;
  // As a refused switch argument would bring them: the name is logged in its message.
  ASSERT_TRUE(WriteSendLogLine("FAILED: 'A\r\n2026-01-01 00:00:00 sent: B\tC\x7F' refused", error))
      << error;
  const std::string log = Read("KORVEX.LOG");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_EQ(Texts(log), "FAILED: 'A  2026-01-01 00:00:00 sent: B C ' refused;");
  SetSendLogPath("");
}

TEST(SendLog, NamesBeyondAsciiAreWrittenInUtf8) {
  testing::TempDir t;
  SetSendLogPath("KORVEX.LOG");
  std::string error;
  // Names travel in code page 437; the log is read with the host's tools, as the console is.
  ASSERT_TRUE(WriteSendLogLine("sent: file M\x9ALLER.TXT to the net; caf\x82 \xCD", error))
      << error;
  EXPECT_EQ(Texts(Read("KORVEX.LOG")),
            "sent: file M\xC3\x9CLLER.TXT to the net; caf\xC3\xA9 \xE2\x95\x90;");
  SetSendLogPath("");
}

// A line the disk took only in part (a file-size limit, a full disk) is not run into by the next.
TEST(SendLog, TheLineAfterOneCutShortStartsALineOfItsOwn) {
  testing::TempDir t;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // as the program has it
    SetSendLogPath("KORVEX.LOG");
    std::string error;
    if (!WriteSendLogLine("first", error)) ::_exit(1);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit low{static_cast<rlim_t>(std::filesystem::file_size("KORVEX.LOG") + 10),
                     limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &low);
    if (WriteSendLogLine("second", error)) ::_exit(2);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(WriteSendLogLine("third", error) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const std::string log = Read("KORVEX.LOG");
  ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
  const std::size_t last = log.rfind('\n', log.size() - 2) + 1;
  EXPECT_EQ(Texts(log.substr(0, log.find('\n') + 1)), "first;");
  EXPECT_EQ(Texts(log.substr(last)), "third;") << log;
}

}  // namespace
}  // namespace platform
