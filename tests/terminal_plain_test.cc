// Terminals written to as plain lines: standard output to a pipe or a file
// while the keyboard is the terminal, and terminals that cannot address the
// cursor. Also what the terminal's entry and locale decide: the sequences
// sent, the character set, the escape delay.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/dialogue.h"
#include "tests/pty_harness.h"
#include "tests/teletype.h"
#include "tests/run_binary.h"

namespace varnhold {
namespace {

using testing::kContinuePrompt;
using testing::kStartingBalancePrompt;
using testing::Lines;
using testing::PtyOptions;
using testing::PtySession;
using Output = PtyOptions::Output;

// The replies of one short cycle, as typed and as a redirected run reads them.
constexpr char kReplies[] = "100\r5\r0\rN\r";

// The rows the terminal shows, down to the last one with text.
std::vector<std::string> ShownRows(const PtySession& session, int rows = 25) {
  std::vector<std::string> shown;
  for (int row = 1; row <= rows; ++row) shown.push_back(session.Row(row));
  while (!shown.empty() && shown.back().empty()) shown.pop_back();
  return shown;
}

// The transcript's lines, without the empty one after the last line end.
// The transcript's lines as a terminal shows them: without trailing blanks,
// and without the empty line after the last line end.
std::vector<std::string> TranscriptLines(const std::string& transcript) {
  std::vector<std::string> lines = Lines(transcript);
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool RowEndsWith(const PtySession& session, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    if (session.Row(row).ends_with(text)) return true;
  }
  return false;
}

// Types each reply only once its prompt stands on the terminal, as a
// person would, and waits for the echo of each key of it.
void AnswerOnTheTerminal(PtySession& session, const std::vector<std::string>& prompts,
                         const std::vector<std::string>& replies) {
  for (size_t i = 0; i < replies.size(); ++i) {
    ASSERT_TRUE(session.WaitFor([&] { return RowEndsWith(session, prompts[i]); }))
        << "no prompt " << prompts[i] << "\n" << ::testing::PrintToString(ShownRows(session));
    session.Type(replies[i]);
    session.Type("\r");
  }
}

const std::vector<std::string> kPrompts = {kStartingBalancePrompt, testing::EntryPrompt(1),
                                           testing::EntryPrompt(2), kContinuePrompt};
const std::vector<std::string> kReplyTexts = {"100", "5", "0", "N"};

// `varnhold | tee log`: tee shows the transcript on the terminal, replies
// included, so the echo is taken back at Enter and every reply stands once:
// the terminal shows exactly the transcript.
TEST(TerminalPlainTest, UnderTeeTheTerminalShowsTheTranscriptOnce) {
  PtyOptions options;
  options.output = Output::kTee;
  PtySession session(options);
  // Prompts end in a blank, which the rows drop: match without it.
  std::vector<std::string> prompts;
  for (const std::string& prompt : kPrompts) prompts.push_back(prompt.substr(0, prompt.size() - 1));
  AnswerOnTheTerminal(session, prompts, kReplyTexts);
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  const std::string transcript = session.StandardOutput();
  EXPECT_EQ(transcript, testing::RunRedirected(kReplies).output);
  EXPECT_EQ(ShownRows(session), TranscriptLines(transcript));
  EXPECT_EQ(session.Output().find('\x1b'), std::string::npos);
  EXPECT_EQ(session.Modes(), PtySession::FreshModes());
}

// On a plain terminal (TERM=dumb) a reply past the screen's last column
// goes on in the next row; Home takes the cursor back to its first row,
// which is drawn again on a line of its own. That line never takes the
// terminal's last column (the cursor would wait there to wrap, and BS would
// come back one column short), so a key typed there lands where it shows.
TEST(TerminalPlainTest, OnAPlainTerminalHomeInALongReplyLandsRight) {
  PtyOptions options;
  options.environment = {"LC_ALL=C.UTF-8", "TERM=dumb"};
  PtySession session(options);
  const std::string prompt = std::string(kStartingBalancePrompt);
  ASSERT_TRUE(session.WaitFor([&] { return RowEndsWith(session, prompt.substr(0, prompt.size() - 1)); }));
  ASSERT_TRUE(session.WaitFor([&] {
    return session.TerminalSettings() != session.SettingsAtStart() && session.WaitingForInput();
  }));
  std::string reply;
  for (size_t i = 0; i < 38; ++i) reply += static_cast<char>('a' + i % 26);
  session.Type(reply);
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(session.CursorRow()) == "l"; }))
      << ::testing::PrintToString(ShownRows(session));
  session.Type("\x1b[HZ");
  const std::string edited = prompt + "Z" + reply.substr(1, 36);  // the first row, 80 cells
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(session.CursorRow()) == edited.substr(0, 79) && session.CursorColumn() == 45;
  })) << session.Row(session.CursorRow()) << " at " << session.CursorColumn();
  session.Type("\r");
  ASSERT_TRUE(session.WaitFor([&] { return RowEndsWith(session, testing::kRedoFromStart); }));
}

// The transcript's lines as a terminal `columns` wide shows them, a longer
// line going on in the rows below.
std::vector<std::string> Wrapped(const std::vector<std::string>& lines, size_t columns = 80) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    size_t at = 0;
    do {
      rows.push_back(line.substr(at, columns));
      at += columns;
    } while (at < line.size());
  }
  for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  return rows;
}

// Under tee, a reply typed key by key past the terminal's last column: its
// echo never takes that column (BS would not come back across the wrap),
// so taking it back at Enter lands where it began, and the terminal shows
// the transcript once, each line wrapped as the terminal wraps it.
TEST(TerminalPlainTest, UnderTeeALongReplyStandsOnceWhereItWraps) {
  for (size_t length : {36u, 37u, 38u, 49u}) {
    SCOPED_TRACE(length);
    PtyOptions options;
    options.output = Output::kTee;
    PtySession session(options);
    std::string long_reply;
    for (size_t i = 0; i < length; ++i) long_reply += static_cast<char>('a' + i % 26);
    std::vector<std::string> prompts;
    for (const std::string& prompt : kPrompts) prompts.push_back(prompt.substr(0, prompt.size() - 1));
    ASSERT_TRUE(session.WaitFor([&] { return RowEndsWith(session, prompts.front()); }));
    ASSERT_TRUE(session.WaitFor([&] {
      return session.TerminalSettings() != session.SettingsAtStart() && session.WaitingForInput();
    }));
    for (size_t i = 0; i < long_reply.size(); ++i) {
      session.Type(long_reply.substr(i, 1));
      ASSERT_TRUE(session.WaitFor([&] {
        return session.Row(session.CursorRow()).ends_with(long_reply[i]) ||
               session.Row(session.CursorRow()).empty();
      })) << i;
      session.Settle(std::chrono::milliseconds(5));
      EXPECT_LE(session.Row(session.CursorRow()).size(), 79u) << i;
    }
    session.Type("\r");
    // The refusal first: until tee has shown it, the row the echo was taken
    // back from still ends with the prompt that is asked again.
    ASSERT_TRUE(session.WaitFor([&] { return RowEndsWith(session, testing::kRedoFromStart); }));
    AnswerOnTheTerminal(session, prompts, kReplyTexts);
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(session.ExitCode(), 0);
    const std::string transcript = session.StandardOutput();
    EXPECT_EQ(transcript, testing::RunRedirected(long_reply + "\r" + kReplies).output);
    EXPECT_EQ(ShownRows(session), Wrapped(TranscriptLines(transcript)));
  }
}

// `varnhold > file`: the file gets the transcript, the terminal the
// replies one per line, edited by the simplest means.
TEST(TerminalPlainTest, ToAFileTheTerminalShowsTheRepliesOnePerLine) {
  PtyOptions options;
  options.output = Output::kFile;
  PtySession session(options);
  // Nothing stands on the terminal yet: wait for raw mode and the key wait,
  // or the terminal's own echo would show the keys.
  ASSERT_TRUE(session.WaitFor([&] {
    return session.TerminalSettings() != session.SettingsAtStart() && session.WaitingForInput();
  }));
  // Backspace, and Esc with a new reply, on the way to "100".
  session.Type("19");
  ASSERT_TRUE(session.WaitForText(1, "19"));
  session.Type("\x7f");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(1) == "1"; })) << session.Row(1);
  session.Type("777\x1b");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(1).empty(); })) << session.Row(1);
  session.Type("100\r5\r0\r");
  ASSERT_TRUE(session.WaitForStandardOutput(kContinuePrompt));
  session.Type("N\r");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_EQ(ShownRows(session), kReplyTexts);
  EXPECT_EQ(session.StandardOutput(), testing::RunRedirected(kReplies).output);
  EXPECT_EQ(session.Output().find('\x1b'), std::string::npos);
  EXPECT_EQ(session.Modes(), PtySession::FreshModes());
}

// Through a pipe, each prompt is there to read before the program waits
// for the reply to it.
TEST(TerminalPlainTest, ThePromptReachesThePipeBeforeTheWait) {
  PtyOptions options;
  options.output = Output::kPipe;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForStandardOutput(kStartingBalancePrompt)) << session.StandardOutput();
  session.Type("100\r");
  ASSERT_TRUE(session.WaitForStandardOutput(testing::EntryPrompt(1)));
  session.Type("0\r");
  ASSERT_TRUE(session.WaitForStandardOutput(kContinuePrompt));
  session.Type("N\r");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
}

// What a terminal that knows only CR, LF and BS shows of `bytes`, line by
// line, trailing blanks and empty last lines dropped.
std::vector<std::string> TeletypeLines(const std::string& bytes) {
  testing::Teletype teletype;
  teletype.Feed(bytes);
  std::vector<std::string> lines = teletype.Shown();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A cycle whose posted list scrolls more than a window between two key
// waits: on a plain terminal every line still comes out, in order.
TEST(TerminalPlainTest, APlainTerminalGetsEveryLineOfALongCycle) {
  PtyOptions options;
  options.environment = {"LC_ALL=C.UTF-8", "TERM=dumb"};
  PtySession session(options);
  std::vector<std::string> prompts = {kStartingBalancePrompt};
  std::vector<std::string> replies = {"100"};
  std::string typed = "100\r";
  for (int entry = 1; entry <= 31; ++entry) {
    prompts.push_back(testing::EntryPrompt(entry));
    replies.push_back(entry <= 30 ? std::to_string(entry) : "0");
    typed += replies.back() + "\r";
  }
  prompts.push_back(kContinuePrompt);
  replies.push_back("N");
  typed += "N\r";
  for (std::string& prompt : prompts) prompt.pop_back();  // the rows drop the blank
  AnswerOnTheTerminal(session, prompts, replies);
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(TeletypeLines(session.Output()),
            TranscriptLines(testing::RunRedirected(typed).output));
}

// After a stop the shell has written its own lines; on continuing, the
// reply's line is drawn again whole on the terminal's current line.
TEST(TerminalPlainTest, ThePlainLineIsDrawnAgainAfterAStop) {
  PtyOptions options;
  options.environment = {"LC_ALL=C.UTF-8", "TERM=dumb"};
  PtySession session(options);
  const std::string prompt = kStartingBalancePrompt;
  ASSERT_TRUE(session.WaitFor(
      [&] { return RowEndsWith(session, prompt.substr(0, prompt.size() - 1)); }));
  session.Type("12");
  ASSERT_TRUE(session.WaitFor([&] { return RowEndsWith(session, prompt + "12"); }));
  session.Signal(SIGTSTP);
  ASSERT_TRUE(session.WaitFor([&] { return session.Stopped(); }));
  session.OtherOutput("\r\n$ fg\r\n");
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(14) == prompt + "12"; }))
      << ::testing::PrintToString(ShownRows(session));
  session.Type("3\r");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(14) == prompt + "123"; }));
  EXPECT_EQ(session.Output().find('\x1b'), std::string::npos);
}

// What each terminal type's entry allows. A terminal without cursor
// addressing gets the dialogue as lines and not one escape sequence; the
// others get the cursor shape and visibility only where the entry has them.
struct TerminalType {
  const char* name;
  const char* term;  // null: TERM unset
  bool plain;
  bool cursor_shape;
  bool cursor_visibility;
};

void PrintTo(const TerminalType& type, std::ostream* out) { *out << type.name; }

class TerminalTypeTest : public ::testing::TestWithParam<TerminalType> {};

TEST_P(TerminalTypeTest, SendsOnlyWhatTheEntryHas) {
  const TerminalType& type = GetParam();
  PtyOptions options;
  options.environment = {"LC_ALL=C.UTF-8"};
  if (type.term != nullptr) options.environment.push_back(std::string("TERM=") + type.term);
  PtySession session(options);
  std::vector<std::string> prompts;
  for (const std::string& prompt : kPrompts) prompts.push_back(prompt.substr(0, prompt.size() - 1));
  AnswerOnTheTerminal(session, prompts, kReplyTexts);
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  const std::string& sent = session.Output();
  const std::vector<std::string> transcript =
      TranscriptLines(testing::RunRedirected(kReplies).output);
  if (type.plain) {
    EXPECT_EQ(sent.find('\x1b'), std::string::npos);
    EXPECT_EQ(ShownRows(session), transcript);
  } else {
    // Drawn in place from row 1 on: the rows are the transcript's.
    std::vector<std::string> shown = ShownRows(session);
    ASSERT_EQ(shown.size(), transcript.size());
    EXPECT_EQ(shown.front(), transcript.front());
    EXPECT_EQ(shown.back(), transcript.back());
  }
  EXPECT_EQ(sent.find(" q") != std::string::npos, type.cursor_shape);
  EXPECT_EQ(sent.find("\x1b[?25") != std::string::npos, type.cursor_visibility);
  EXPECT_EQ(session.Modes(), PtySession::FreshModes());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, TerminalTypeTest,
    ::testing::Values(TerminalType{"Unset", nullptr, true, false, false},
                      TerminalType{"Dumb", "dumb", true, false, false},
                      TerminalType{"Unknown", "no-such-terminal", true, false, false},
                      TerminalType{"Vt100", "vt100", false, false, false},
                      TerminalType{"Linux", "linux", false, false, true},
                      TerminalType{"Xterm256", "xterm-256color", false, true, true}),
    [](const ::testing::TestParamInfo<TerminalType>& param) { return param.param.name; });

// A Latin-1 locale compiled into a scratch folder (LOCPATH), or none when
// the machine cannot compile one.
class Latin1Locale {
 public:
  Latin1Locale() {
    char folder[] = "/tmp/varnhold-locale-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    const std::string command = "localedef -i en_US -f ISO-8859-1 " + folder_ +
                                "/en_US.ISO-8859-1 >/dev/null 2>&1";
    made_ = std::system(command.c_str()) == 0;
  }
  ~Latin1Locale() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  bool Made() const { return made_; }
  std::vector<std::string> Environment() const {
    return {"LOCPATH=" + folder_, "LC_ALL=en_US.ISO-8859-1", "TERM=xterm"};
  }

 private:
  std::string folder_;
  bool made_ = false;
};

// In a Latin-1 locale the glyphs that Latin-1 has are sent as its bytes
// (e acute, one half), typed Latin-1 bytes are those glyphs, and a
// character without a glyph beeps; nothing is sent as UTF-8.
TEST(TerminalLocaleTest, Latin1GlyphsGoOutAndComeInAsLatin1) {
  Latin1Locale locale;
  if (!locale.Made()) GTEST_SKIP() << "no Latin-1 locale could be compiled here";
  PtyOptions options;
  options.environment = locale.Environment();
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(12, kStartingBalancePrompt));
  const size_t before = session.Output().size();
  session.Type("\xe9\xbd");  // e acute, one half
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Output().substr(before).find("\xe9\xbd") != std::string::npos;
  })) << session.Output().substr(before);
  const int bells = session.Bells();
  session.Type("\xa4");  // the currency sign: no glyph for it
  ASSERT_TRUE(session.WaitFor([&] { return session.Bells() == bells + 1; }));
  for (unsigned char c : session.Output()) {
    ASSERT_FALSE(c >= 0x80 && c < 0xA0) << "a C1 byte or UTF-8 was sent: " << static_cast<int>(c);
    ASSERT_NE(c, 0xC3);  // the lead byte of e acute in UTF-8
  }
}

// A user on a slow link sets ESCDELAY so that an arrow split across
// packets stays an arrow; without it, the lone ESC is Esc and erases.
TEST(TerminalKeysTest, EscapeDelayFromTheEnvironment) {
  struct {
    const char* escdelay;  // null: unset
    bool lone_esc;         // the ESC is taken alone, and erases the reply
  } cases[] = {{"1000", false}, {nullptr, true}, {"junk", true}};
  const std::string prompt = kStartingBalancePrompt;
  for (const auto& c : cases) {
    const char* name = c.escdelay ? c.escdelay : "unset";
    PtyOptions options;
    if (c.escdelay != nullptr) options.environment.push_back(std::string("ESCDELAY=") + c.escdelay);
    PtySession session(options);
    ASSERT_TRUE(session.WaitForText(12, prompt));
    session.Type("12");
    ASSERT_TRUE(session.WaitFor([&] { return session.Row(12) == prompt + "12"; })) << name;
    session.Type("\x1b");
    if (c.lone_esc) {
      ASSERT_TRUE(session.WaitFor([&] { return session.Row(12) + " " == prompt; })) << name;
    } else {
      poll(nullptr, 0, 300);  // the rest of the arrow comes late
    }
    session.Type("[D");
    // Either "[D" typed after the erased reply, or Left within "12".
    const std::string expected = prompt + (c.lone_esc ? "[D" : "12");
    const int column = c.lone_esc ? 46 : 45;
    EXPECT_TRUE(session.WaitFor(
        [&] { return session.Row(12) == expected && session.CursorColumn() == column; }))
        << name << ": " << session.Row(12) << ", column " << session.CursorColumn();
  }
}

// Alt-Enter and Alt-Backspace arrive as ESC CR and ESC DEL: keys the
// editor ignores. They neither erase the reply nor send it.
TEST(TerminalKeysTest, AltWithEnterOrBackspaceLeavesTheReply) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText(12, kStartingBalancePrompt));
  session.Type("12\x1b\r\x1b\x7f" "3");
  const std::string expected = std::string(kStartingBalancePrompt) + "123";
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(12) == expected; })) << session.Row(12);
  EXPECT_EQ(session.Row(13), "");
  EXPECT_EQ(session.CursorRow(), 12);
}

}  // namespace
}  // namespace varnhold
