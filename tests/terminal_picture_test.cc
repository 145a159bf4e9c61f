// The picture of a session that the README shows (docs/session.txt): the
// real program's screen at 80 x 25, read back through the terminal
// emulator, so that the picture can never drift from what the program
// shows. The README embeds the same block.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/dialogue.h"
#include "tests/pty_harness.h"

namespace varnhold {
namespace {

using testing::EntryPrompt;
using testing::PtySession;

std::string ReadSourceFile(const std::string& name) {
  std::ifstream file(std::string(VARNHOLD_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(TerminalPictureTest, TheReadmeSessionIsTheProgramsScreen) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText(12, testing::kStartingBalancePrompt));
  session.Type("1000\r");
  const char* const amounts[] = {"67.09", "-786.09", "1250", "0"};
  int row = 14;
  for (const char* amount : amounts) {
    ASSERT_TRUE(session.WaitForText(row, EntryPrompt(row - 13))) << session.Row(row);
    session.Type(std::string(amount) + "\r");
    ++row;
  }
  ASSERT_TRUE(session.WaitForText(24, testing::kContinuePrompt)) << session.Row(24);
  session.Type("y");
  ASSERT_TRUE(session.WaitForText(24, "y", 51)) << session.Row(24);

  std::string screen;
  for (int r = 1; r <= 25; ++r) screen += session.Row(r) + "\n";
  const std::string picture = ReadSourceFile("docs/session.txt");
  EXPECT_EQ(screen, picture) << "docs/session.txt should now read:\n" << screen;
  const std::string readme = ReadSourceFile("README.md");
  EXPECT_NE(readme.find("```text\n" + picture + "```\n"), std::string::npos)
      << "README.md should show docs/session.txt in a ```text block";
}

}  // namespace
}  // namespace varnhold
