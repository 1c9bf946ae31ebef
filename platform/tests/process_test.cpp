#include "platform/process.h"

#include <gtest/gtest.h>

#include "platform/output_port.h"
#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

using testing::TempDir;

TEST(Process, RunsThroughTheShellAndWaits) {
  TempDir t;
  EXPECT_EQ(RunCommandLine("exit 3"), 3);
  EXPECT_EQ(RunCommandLine("echo done > OUT.TXT"), 0);
  EXPECT_EQ(t.Read("OUT.TXT"), "done\n");
}

TEST(Process, QuotedArgumentsStayOneWord) {
  TempDir t;
  for (const char* nasty :
       {"plain", "it's", "a b", "$(touch PWNED)", "x; touch PWNED", "`id`", "\"q\"", "-n"}) {
    ASSERT_EQ(RunCommandLine("printf %s " + ShellQuote(nasty) + " > ARG.TXT"), 0) << nasty;
    EXPECT_EQ(t.Read("ARG.TXT"), nasty);
  }
  EXPECT_TRUE(t.Read("PWNED").empty());
}

TEST(OutputPortTest, PrintfFormatsLongTexts) {
  // Around the length formatted on the stack, and well past it.
  for (std::size_t n : {0u, 251u, 252u, 253u, 300u, 5000u}) {
    BufferPort port;
    std::string longtext(n, 'x');
    port.Printf("@%u, %s", 7u, longtext.c_str());
    EXPECT_EQ(port.text, "@7, " + longtext) << n;
  }
}

}  // namespace
}  // namespace platform
