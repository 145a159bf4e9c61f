/*
 * Checks the writers of reports, the break, the key wait and frame errors directly, without a run
 * of the ledger. Each test builds a rig, calls the functions on the rig's console and compares
 * what reached its in-memory platform: Output() when output is redirected, rows and print position
 * when it goes to the screen. The rig's run state carries the statement offset into a report and
 * the stored error code out of it, so a test sets the one before the call and reads the other
 * after it.
 */
#include "program/report.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/dialogue.h"
#include "tests/machine_rig.h"

namespace varnhold {
namespace {

using testing::FrameError;
using testing::kBreak;
using testing::kFloatingPointNotLoaded;
using testing::kHitAnyKey;
using testing::kInputPastEndOfFile;
using testing::kIntegerDivideByZero;
using testing::kOutOfMemory;
using testing::kOutputRedirected;
using testing::kOverflow;
using testing::kRedirected;
using testing::kRequiresNewerSystem;
using testing::kRunTimeErrorHeading;
using testing::kStackOverflow;
using testing::kUnprintableError;
using testing::MachineRig;
using testing::MachineSetup;
using testing::ReportLine;

TEST(ReportErrorTest, ExactBytesOfEachKindOfReport) {
  struct Case {
    RuntimeErrorCode code;
    uint16_t offset;
    std::string bytes;
  };
  // Codes 1 and 255 stand for numbered errors without a record, 0x9123 for a larger code without
  // one; all three still name their place. From 0x9800 on the place is dropped, although the
  // offset is set to 0x0112 there too.
  const Case cases[] = {
      {6, 0x02EC, "\r\n" + ReportLine(kOverflow, "02EC") + "\r\n"},
      {62, 0x0112, "\r\n" + ReportLine(kInputPastEndOfFile, "0112") + "\r\n"},
      {1, 0x0000, "\r\n" + ReportLine(kUnprintableError, "0000") + "\r\n"},
      {255, 0xABCD, "\r\n" + ReportLine(kUnprintableError, "ABCD") + "\r\n"},
      {0x9000, 0x0F0A, "\r\n" + ReportLine("String space corrupt", "0F0A") + "\r\n"},
      {0x9400, 0x0357, "\r\n" + ReportLine("No line number", "0357") + "\r\n"},
      {0x9123, 0x0001, "\r\n" + ReportLine(kUnprintableError, "0001") + "\r\n"},
      {0x9800, 0x0112, "\r\n" + std::string(kRequiresNewerSystem) + "\r\n"},
      {0x9802, 0x0112, "\r\n" + std::string(kOutOfMemory) + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    MachineRig f(kOutputRedirected);
    f.run().statement_offset = c.offset;
    ReportError(f.console(), f.run(), c.code);
    EXPECT_EQ(f.platform.Output(), c.bytes);
    // The code is stored as it was raised: 6 stays 6, without the 0x1000 that only the message
    // lookup adds.
    EXPECT_EQ(f.run().current_error, c.code);
  }
}

TEST(ReportErrorTest, AfterALineEndTheReportLeavesAnEmptyLine) {
  MachineRig f;
  // Column 1 of row 5 is where a finished line leaves the print position. The report's first line
  // break moves to row 6 and its last one to row 7.
  f.console().SetPosition(5, 1);
  f.run().statement_offset = 0x02EC;
  ReportError(f.console(), f.run(), error::kOverflow);
  EXPECT_EQ(f.platform.Row(5), std::string(80, ' '));
  // The report line is 48 characters long, so the four blanks show that nothing follows the
  // offset.
  EXPECT_EQ(f.platform.Row(6).substr(0, 52),
            ReportLine(kOverflow, "02EC") + "    ");
  EXPECT_EQ(f.console().Row(), 7);
  EXPECT_EQ(f.console().Column(), 1);
  EXPECT_TRUE(f.platform.Output().empty());
}

TEST(ReportErrorTest, InTheMiddleOfALineTheReportStartsOnTheNextRow) {
  MachineRig f;
  f.console().SetPosition(5, 1);
  f.console().PutBytes({reinterpret_cast<const uint8_t*>("Prompt? "), 8});
  ReportError(f.console(), f.run(), error::kInputPastEndOfFile);
  EXPECT_EQ(f.platform.Row(5).substr(0, 9), "Prompt?  ");
  // The message alone is 22 characters; the place behind it is not compared here.
  EXPECT_EQ(f.platform.Row(6).substr(0, 22), kInputPastEndOfFile);
  EXPECT_EQ(f.console().Row(), 7);
}

TEST(ReportErrorTest, OnTheWindowsBottomRowTheWindowScrollsAndRow25StaysBlank) {
  MachineRig f;
  // Row 24 is the window's bottom row, so each of the report's two line breaks scrolls instead of
  // moving down: "last" goes from 24 to 22, the report from 24 to 23.
  f.console().SetPosition(24, 1);
  f.console().PutBytes({reinterpret_cast<const uint8_t*>("last"), 4});
  ReportError(f.console(), f.run(), error::kOverflow);
  // "last" scrolled up one row, the report on row 24, then one more scroll.
  EXPECT_EQ(f.platform.Row(22).substr(0, 4), "last");
  EXPECT_EQ(f.platform.Row(23).substr(0, 8), kOverflow);
  EXPECT_EQ(f.platform.Row(24), std::string(80, ' '));
  // Row 25 is outside the window; text here would mean that a line break moved down instead of
  // scrolling.
  EXPECT_EQ(f.platform.Row(25), std::string(80, ' '));
  EXPECT_EQ(f.console().Row(), 24);
  EXPECT_EQ(f.console().Column(), 1);
}

TEST(ReportBreakTest, BreakStandsRightAfterTheTextWithNoLineBreak) {
  MachineRig f;
  f.console().SetPosition(3, 1);
  f.console().PutBytes({reinterpret_cast<const uint8_t*>("? 12"), 4});
  f.platform.TypeText("zz");
  ReportBreak(f.console(), f.platform, f.run());
  // Four characters of text, seven of "*Break*" and one blank make 12, and the print position
  // stays at column 12.
  EXPECT_EQ(f.platform.Row(3).substr(0, 12), "? 12" + std::string(kBreak) + " ");
  EXPECT_EQ(f.console().Row(), 3);
  EXPECT_EQ(f.console().Column(), 12);
  // The stored code must not be 0, because RunProgram decides by it whether the key wait follows.
  EXPECT_EQ(f.run().current_error, 0x800D);
  EXPECT_TRUE(f.platform.keys.empty());
}

TEST(ReportBreakTest, RedirectedTheBreakIsSevenBytes) {
  MachineRig f(kRedirected);
  ReportBreak(f.console(), f.platform, f.run());
  EXPECT_EQ(f.platform.Output(), kBreak);
}

TEST(KeyWaitTest, KeysTypedBeforeThePauseAreDiscardedAndOneLaterKeyEndsIt) {
  MachineRig f;
  f.console().SetPosition(10, 1);
  f.platform.TypeText("typed ahead");
  // Keys in later_keys survive the discard and serve the read; those from TypeText are already
  // waiting and are thrown away.
  f.platform.later_keys.push_back(CharacterKey('x'));
  f.platform.later_keys.push_back(CharacterKey('y'));
  KeyWait(f.console(), f.platform, f.run());
  EXPECT_EQ(f.platform.Row(10), std::string(80, ' '));
  EXPECT_EQ(f.platform.Row(11).substr(0, 32),
            std::string(kHitAnyKey) + " ");
  EXPECT_EQ(f.console().Row(), 12);
  EXPECT_EQ(f.console().Column(), 1);
  // Discarding after the pause also drops keys typed during it. With the two swapped, such a key
  // would end the wait at once.
  EXPECT_EQ(f.platform.trace,
            (std::vector<std::string>{"pause", "discard", "key"}));
  EXPECT_TRUE(f.platform.keys.empty());
  ASSERT_EQ(f.platform.later_keys.size(), 1u);  // only one key read
  EXPECT_EQ(f.platform.later_keys.front(), CharacterKey('y'));
}

TEST(KeyWaitTest, TheBreakKeyEndsTheWaitToo) {
  MachineRig f;
  // Here the break key is a key like others: KeyWait returns normally, and a break request thrown
  // from it would fail the test.
  f.platform.later_keys.push_back(kCtrlBreakKey);
  KeyWait(f.console(), f.platform, f.run());
  EXPECT_TRUE(f.platform.later_keys.empty());
}

TEST(KeyWaitTest, SkippedWhenEitherHandleIsRedirected) {
  const MachineSetup cases[] = {kOutputRedirected, {.input_redirected = true},
                                kRedirected};
  for (const MachineSetup& c : cases) {
    MachineRig f(c);
    // A waiting key makes a wait that was not skipped visible: the trace would hold its discard.
    f.platform.TypeText("k");
    KeyWait(f.console(), f.platform, f.run());
    EXPECT_TRUE(f.platform.trace.empty());
    EXPECT_TRUE(f.platform.Output().empty());
    EXPECT_EQ(f.platform.Row(1), std::string(80, ' '));
  }
}

TEST(FrameErrorTest, ExactBytesOfEachFatalFrameError) {
  struct Case {
    uint8_t failure;
    std::string bytes;
  };
  const Case cases[] = {
      {0, FrameError(kStackOverflow)},
      {2, FrameError(kFloatingPointNotLoaded)},
      {3, FrameError(kIntegerDivideByZero)},
  };
  for (const Case& c : cases) {
    MachineRig f(kOutputRedirected);
    WriteFrameError(f.console(), c.failure);
    EXPECT_EQ(f.platform.Output(), c.bytes);
    // The current error stays 0, which is why RunProgram goes past the key wait after a frame
    // error.
    EXPECT_EQ(f.run().current_error, 0);
  }
}

TEST(FrameErrorTest, OnTheScreenTheTextIsThreeLines) {
  MachineRig f;
  // Starting in mid-line at column 7, the three line breaks lead to rows 5, 6 and 7.
  f.console().SetPosition(4, 7);
  WriteFrameError(f.console(), 2);
  EXPECT_EQ(f.platform.Row(5).substr(0, 21), std::string(kRunTimeErrorHeading) + "R6002 ");
  EXPECT_EQ(f.platform.Row(6).substr(0, 28), "- floating point not loaded ");
  EXPECT_EQ(f.console().Row(), 7);
  EXPECT_EQ(f.console().Column(), 1);
}

TEST(WriteMessageTest, NumbersBelow256AreNumberedErrors) {
  MachineRig f(kOutputRedirected);
  WriteMessage(f.console(), 6);
  // 6 and 0x1006 reach the same record. 0x0100 is the first number to which 0x1000 is no longer
  // added.
  WriteMessage(f.console(), 0x1006);
  WriteMessage(f.console(), 8);  // no record
  WriteMessage(f.console(), 0x8007);
  WriteMessage(f.console(), 0x0100);  // not a numbered error, no record
  // The five texts stand end to end, so a line break added by WriteMessage would show.
  EXPECT_EQ(f.platform.Output(),
            std::string(kOverflow) + kOverflow + kUnprintableError + kHitAnyKey + kUnprintableError);
}

}  // namespace
}  // namespace varnhold
