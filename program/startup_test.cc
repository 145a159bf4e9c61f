/*
 * Runs the program from start-up to termination on an in-memory platform and checks what each way
 * out leaves behind: the exit code, the output or the screen, the BREAK setting and the platform's
 * trace of actions. A test first sets the platform's fields, such as version, frame check,
 * environment and input, then calls RunProgram and inspects the same platform. Redirected runs are
 * compared as bytes, screen runs by rows, often counted from a prompt that is found by its text.
 * The run state and the choice of arithmetic are also tested on their own, through RunStateOf and
 * StartFloatingPoint.
 */
#include "program/startup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "tests/dialogue.h"
#include "tests/machine_rig.h"

namespace varnhold {
namespace {

using Trace = std::vector<std::string>;

using testing::FrameError;
using testing::kFloatingPointNotLoaded;
using testing::kIntegerDivideByZero;
using testing::kRequiresNewerSystem;
using testing::kStackOverflow;

// The first bytes the ledger writes. Finding them at the start of the output shows both that the
// ledger was reached and that nothing came before it.
const std::string kBannerStart = std::string(testing::kRuleLine) + "\r\n";
// The offset is left empty so that a test can append the one it expects, as in kOverflowReport
// followed by "02EC".
const std::string kOverflowReport = testing::ReportLine(testing::kOverflow, "");

std::string Trimmed(std::string row) {
  // In a row of blanks only, find_last_not_of returns npos; npos + 1 wraps to 0, so the whole row
  // is erased and the result is empty.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The first screen row that starts with `prefix`, or 0.
int RowStartingWith(const FakePlatform& platform, std::string_view prefix) {
  // Rows count from 1, which leaves 0 free to mean no match. Callers that go on to compute with
  // the row assert that it is not 0 first.
  for (int row = 1; row <= platform.Screen().Rows(); ++row) {
    if (platform.Row(row).starts_with(prefix)) return row;
  }
  return 0;
}

// A machine with both handles redirected: standard input from `input`.
void Redirect(FakePlatform& platform, std::string input) {
  // These must be set before RunProgram, which takes the redirection from the platform once, when
  // it makes the run state.
  platform.input_is_console = false;
  platform.output_is_console = false;
  platform.input = std::move(input);
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.ends_with(end);
}

// --- the run state ---------------------------------------------------------

// Each handle is redirected exactly when the platform says it is not the
// console, and nothing else is set.
TEST(StartUpTest, TheRunStateTakesEachHandlesRedirectionFromThePlatform) {
  // All four combinations are run, so a flag taken from the wrong handle shows in the two mixed
  // ones.
  for (bool input_console : {true, false}) {
    for (bool output_console : {true, false}) {
      FakePlatform platform;
      platform.input_is_console = input_console;
      platform.output_is_console = output_console;
      const RunState run = RunStateOf(platform);
      EXPECT_EQ(run.input_redirected, !input_console);
      EXPECT_EQ(run.output_redirected, !output_console);
      EXPECT_EQ(run.current_error, 0);
      EXPECT_EQ(run.statement_offset, 0);
    }
  }
}

// The unit tests' machine makes its run state the same way, once: a handle
// redirected on its platform after that is refused, not run apart.
TEST(StartUpTest, TheTestMachineRefusesARedirectionChangedAfterItsRunState) {
  testing::MachineRig rig;
  // The console is asked for first so that the run state exists before the platform changes; the
  // later templates() call is the one that has to notice the difference.
  rig.console();
  rig.platform.output_is_console = false;
  EXPECT_THROW(rig.templates(), testing::MachineRig::RedirectionChanged);
}

// --- the version tests -----------------------------------------------------

// Below 2.00 the program ends at once, with nothing written and nothing
// touched (not even the screen is given back); 2.00 to 2.09 is refused with
// a message; 2.10 and later run the ledger.
TEST(StartUpTest, TheSystemVersionDecidesWhetherTheLedgerRuns) {
  struct Case {
    SystemVersion version;
    int exit_code;
    std::string output;  // all of it; for a ledger run, its start
    Trace trace;         // when the ledger does not run
  };
  const std::string kRefusal = "\r\n" + std::string(kRequiresNewerSystem) + "\r\n";
  // The minor number counts in hundredths: {2, 9} is 2.09 and is refused, {2, 10} is the first to
  // run. {1, 99} fails on its major number alone.
  const Case cases[] = {
      {{1, 0}, 1, "", {}},
      {{1, 99}, 1, "", {}},
      {{2, 0}, 1, kRefusal, {"release"}},
      {{2, 9}, 1, kRefusal, {"release"}},
      {{2, 10}, 0, std::string(kBannerStart), {}},
      {{3, 0}, 0, std::string(kBannerStart), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version.major) + "." + std::to_string(c.version.minor));
    const bool ledger_runs = c.exit_code == 0;
    FakePlatform platform;
    // Three replies bring the ledger to a normal end: the starting balance, a first entry of 0 and
    // N at the continue prompt. The runs that are refused never read their "100".
    Redirect(platform, ledger_runs ? "0\r\n0\r\nN\r\n" : "100\r\n");
    platform.version = c.version;
    EXPECT_EQ(RunProgram(platform), c.exit_code);
    if (ledger_runs) {
      EXPECT_TRUE(platform.Output().starts_with(c.output));
      continue;
    }
    EXPECT_EQ(platform.Output(), c.output);
    // Below 2.00 RunProgram returns before its termination steps, so even "release" is absent.
    // From 2.00 to 2.09 termination runs, but BREAK was not switched off yet and there is nothing
    // to give back.
    EXPECT_EQ(platform.trace, c.trace);
    EXPECT_EQ(platform.pauses, 0);
    EXPECT_TRUE(platform.break_setting);
  }
}

TEST(StartUpTest, OnTheScreenTheVersionMessageHasALineOfItsOwnAndNoKeyWait) {
  FakePlatform platform;
  platform.version = {2, 5};
  platform.Screen().SetCursor(7, 1);  // where the shell left it
  EXPECT_EQ(RunProgram(platform), 1);
  // The report's first line break leaves row 7 empty, the message takes row 8, and the last line
  // break puts the print position on row 9, to which termination moves the cursor.
  EXPECT_EQ(Trimmed(platform.Row(7)), "");
  EXPECT_EQ(Trimmed(platform.Row(8)), kRequiresNewerSystem);
  EXPECT_EQ(platform.trace, (Trace{"release"}));
  EXPECT_EQ(platform.Screen().CursorRow(), 9);
  EXPECT_EQ(platform.Screen().CursorColumn(), 1);
  EXPECT_TRUE(platform.Screen().CursorVisible());
}

// --- the fatal start-up frame errors ---------------------------------------

TEST(StartUpTest, FrameErrorsEndWith255AndNoKeyWaitBeforeTheLedgerStarts) {
  struct Case {
    FrameCheck frame;
    std::string bytes;
  };
  // Each case names only the checks that fail; the fields left out keep their defaults, which let
  // start-up go on.
  const Case cases[] = {
      {{.stack_fits = false}, FrameError(kStackOverflow)},
      {{.floating_point_starts = false}, FrameError(kFloatingPointNotLoaded)},
      {{.divide_error_during_start_up = true}, FrameError(kIntegerDivideByZero)},
      // The first failure in start-up order is the one shown.
      {{.stack_fits = false, .floating_point_starts = false},
       FrameError(kStackOverflow)},
      {{.floating_point_starts = false, .divide_error_during_start_up = true},
       FrameError(kFloatingPointNotLoaded)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    FakePlatform platform;
    Redirect(platform, "100\r\n");
    platform.frame = c.frame;
    // This version alone would end the run with exit code 1 and its own message. Getting 255 shows
    // that the frame checks come first.
    platform.version = {2, 0};  // tested later than the frame
    EXPECT_EQ(RunProgram(platform), 255);
    EXPECT_EQ(platform.Output(), c.bytes);
    EXPECT_EQ(platform.trace, (Trace{"release"}));
  }
}

TEST(StartUpTest, FrameErrorOnTheScreenWaitsForNoKey) {
  FakePlatform platform;
  platform.frame.divide_error_during_start_up = true;
  platform.TypeText("x");
  EXPECT_EQ(RunProgram(platform), 255);
  // The message's two lines, each on its row.
  const std::string_view message = kIntegerDivideByZero;
  // The message holds a line break between the error number and its description. The part before
  // it follows the heading on row 2, the part after it is row 3.
  const size_t break_at = message.find("\r\n");
  EXPECT_EQ(Trimmed(platform.Row(2)),
            testing::kRunTimeErrorHeading + std::string(message.substr(0, break_at)));
  // The expected text ends with its own line break, which a screen row cannot show, so it is added
  // to the row before the comparison.
  EXPECT_EQ(Trimmed(platform.Row(3)) + "\r\n", message.substr(break_at + 2));
  // The typed key is still waiting, so it was neither read nor discarded.
  EXPECT_EQ(platform.keys.size(), 1u);
  EXPECT_EQ(platform.pauses, 0);
}

TEST(StartUpTest, NoRoomForTheTextSpaceIsOutOfMemoryWithExitCode1) {
  FakePlatform platform;
  Redirect(platform, "100\r\n");
  // A room of 0 is caught before the TextSpace is made and before the BREAK setting is touched.
  platform.text_space_room = 0;
  EXPECT_EQ(RunProgram(platform), 1);
  EXPECT_EQ(platform.Output(), "\r\n" + std::string(testing::kOutOfMemory) + "\r\n");
  EXPECT_EQ(platform.trace, (Trace{"release"}));  // BREAK never switched off
}

// --- NO87 ------------------------------------------------------------------

TEST(StartFloatingPointTest, TheNo87EntrySelectsSoftwareAndItsTextIsTheNotice) {
  struct Case {
    std::vector<std::string> environment;
    bool hardware;
    ArithmeticPath path;
    std::string_view notice;
  };
  // Only leading blanks are cut from the value: a tab and trailing blanks stay. The name must
  // match in case and in full and be followed by "=", so a bare "NO87" is no entry, and of two
  // entries the first counts.
  const Case cases[] = {
      {{}, true, ArithmeticPath::kHardware, ""},
      {{}, false, ArithmeticPath::kSoftware, ""},
      {{"NO87=  coprocessor off"},
       true,
       ArithmeticPath::kSoftware,
       "coprocessor off"},
      {{"NO87=x  y  "}, true, ArithmeticPath::kSoftware, "x  y  "},
      {{"NO87="}, true, ArithmeticPath::kSoftware, ""},
      {{"NO87=    "}, true, ArithmeticPath::kSoftware, ""},
      {{"NO87=\tx"}, true, ArithmeticPath::kSoftware, "\tx"},
      {{"no87=off"}, true, ArithmeticPath::kHardware, ""},
      {{"No87=off"}, true, ArithmeticPath::kHardware, ""},
      {{"NO87"}, true, ArithmeticPath::kHardware, ""},
      {{"NO87X=off", "XNO87=off"}, true, ArithmeticPath::kHardware, ""},
      {{"PATH=/bin", "NO87=first", "HOME=/", "NO87=second"},
       true,
       ArithmeticPath::kSoftware,
       "first"},
  };
  for (const Case& c : cases) {
    // The first case has an empty environment, where element 0 does not exist.
    SCOPED_TRACE(c.environment.empty() ? "" : c.environment[0]);
    FakePlatform platform;
    platform.environment = c.environment;
    FloatingPointStart start = StartFloatingPoint(platform.EnvironmentValue("NO87"), c.hardware);
    EXPECT_EQ(start.path, c.path);
    // The notice is a view into the value passed in, so it is compared while the platform that
    // supplied it is still in scope.
    EXPECT_EQ(start.notice, c.notice);
  }
}

TEST(StartUpTest, TheNo87NoticeComesBeforeAnyOtherOutput) {
  struct Case {
    std::string entry;
    std::string start;
  };
  const Case cases[] = {
      {"NO87=  no coprocessor", "no coprocessor\r\n"},
      {"NO87=", ""},
      {"NO87=   ", ""},
      {"no87=lower", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    FakePlatform platform;
    // With no input at all the ledger still writes its banner and then fails at its first prompt,
    // which is enough to see what the output starts with.
    Redirect(platform, "");
    platform.environment = {"HOME=/", c.entry};
    EXPECT_EQ(RunProgram(platform), 1);  // the input ends at the first prompt
    // The comparison covers the notice and the banner together. Where no notice is expected, the
    // banner has to begin at the very first byte.
    EXPECT_EQ(platform.Output().substr(0, c.start.size() + kBannerStart.size()),
              c.start + std::string(kBannerStart));
  }
}

TEST(StartUpTest, TheNo87NoticeAlsoPrecedesStartUpFailures) {
  FakePlatform platform;
  Redirect(platform, "");
  platform.environment = {"NO87= off"};
  // StartAndRunLedger writes the notice before it looks at this flag, so the text appears even
  // though floating point then fails.
  platform.frame.floating_point_starts = false;
  EXPECT_EQ(RunProgram(platform), 255);
  EXPECT_EQ(
      platform.Output(), "off\r\n" + FrameError(kFloatingPointNotLoaded));
}

TEST(StartUpTest, OnTheScreenTheNo87NoticeIsGlyphsNotControlSequences) {
  FakePlatform platform;
  platform.version = {2, 0};  // keeps the notice on the screen
  // The literal is split because a hexadecimal escape takes in every hexadecimal digit after it:
  // unsplit, the "1" would become part of \x9b.
  platform.environment = {
      "NO87=  \x1b[2J\x9b"
      "1m"};
  EXPECT_EQ(RunProgram(platform), 1);
  EXPECT_EQ(platform.Output(), "");
  // Escape, "[2J", 0x9B and "1m" are seven bytes and fill seven cells; none of them acts as a
  // command to the screen.
  EXPECT_EQ(platform.Row(1).substr(0, 7),
            "\x1b[2J\x9b"
            "1m");
  // The notice ends on row 1 and its line break leads to row 2, which the report's first line
  // break leaves empty.
  EXPECT_EQ(Trimmed(platform.Row(3)), kRequiresNewerSystem);
}

// --- the exit code ----------------------------------------------------------

// Every way out, redirected: the code comes back from RunProgram and is the
// one the process is ended with, once. A failure report never ends with 0,
// whatever the report says.
TEST(TerminationTest, EveryWayOutEndsTheProcessWithItsExitCode) {
  // A read that fails outright, unlike the "end of input" case, where the input merely runs out.
  StandardInputRead failed_read;
  failed_read.status = StandardInputRead::Status::kFailed;
  failed_read.failure = DeviceFailure::kOther;
  struct Case {
    const char* name;
    std::string input;
    std::optional<StandardInputRead> input_failure;
    SystemVersion version;
    size_t text_space_room;
    FrameCheck frame;
    int exit_code;
  };
  const SystemVersion now{6, 22};
  const size_t room = 64 * 1024;
  // In the overflow case both values of 3E+38 are accepted as replies; the error arises only when
  // the entry is posted to the balance. The break case ends with 0 because RunProgram leaves the
  // exit code unchanged for it.
  const Case cases[] = {
      {"normal end", "0\r\n0\r\nN\r\n", {}, now, room, {}, 0},
      {"break", "1\x03", {}, now, room, {}, 0},
      {"posting overflow", "3E+38\r\n3E+38\r\n0\r\n", {}, now, room, {}, 1},
      {"end of input", "100\r\n", {}, now, room, {}, 1},
      {"device failure", "", failed_read, now, room, {}, 1},
      {"out of memory", "", {}, now, 0, {}, 1},
      {"system too old", "", {}, {2, 9}, room, {}, 1},
      {"no system at all", "", {}, {1, 0}, room, {}, 1},
      {"frame error", "", {}, now, room, {.floating_point_starts = false}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    Redirect(platform, c.input);
    platform.input_failure = c.input_failure;
    platform.version = c.version;
    platform.text_space_room = c.text_space_room;
    platform.frame = c.frame;
    EXPECT_EQ(RunProgram(platform), c.exit_code);
    // RunProgram's result counts only where EndProcess comes back, so the code handed to the
    // platform is checked separately.
    EXPECT_EQ(platform.exit_code, c.exit_code);
  }
}

// The process ends after the screen is given back, never before.
TEST(TerminationTest, TheProcessEndsAfterTheScreenIsReleased) {
  struct Watch : FakePlatform {
    bool released_first = false;
    void EndProcess(int code) override {
      // Sampled before the base class acts, so the flag shows the state at the moment the process
      // is told to end.
      released_first = released;
      FakePlatform::EndProcess(code);
    }
  };
  Watch platform;
  // An overflow takes the long way out, with a report and a key wait before the release; the wait
  // needs the later key below.
  platform.TypeText("3E+38\r3E+38\r0\r");
  platform.later_keys.push_back(CharacterKey('x'));
  EXPECT_EQ(RunProgram(platform), 1);
  EXPECT_TRUE(platform.released_first);
  EXPECT_TRUE(platform.break_setting);
}

// --- runs of the ledger on the screen ----------------------------------------

TEST(TerminationTest, NormalEndHasNoKeyWaitAndGivesEverythingBack) {
  FakePlatform platform;
  platform.TypeText("100\r0\rn\r");
  // This key must be left over: it would be used up if a normal end waited for one.
  platform.later_keys.push_back(CharacterKey('x'));
  EXPECT_EQ(RunProgram(platform), 0);
  EXPECT_EQ(platform.pauses, 0);
  EXPECT_EQ(platform.later_keys.size(), 1u);
  EXPECT_TRUE(platform.break_setting);
  Trace& trace = platform.trace;
  // Guards the front() and end() - 2 below, which need a trace that long.
  ASSERT_GE(trace.size(), 3u);
  EXPECT_EQ(trace.front(), "break off");
  // The BREAK setting goes back before the screen is released, the order of the last steps in
  // RunProgram.
  EXPECT_EQ(Trace(trace.end() - 2, trace.end()),
            (Trace{"break on", "release"}));
  const TextScreen& screen = platform.Screen();
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.Shape(), CursorShape::StartUp);
  // The reply ended its line, so the cursor stands at the start of the row below the continue
  // prompt.
  EXPECT_TRUE(Trimmed(platform.Row(screen.CursorRow() - 1))
                  .starts_with(testing::kContinuePrompt));
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(TerminationTest, PostingOverflowReportsWaitsForAKeyAndEndsWith1) {
  FakePlatform platform;
  platform.TypeText("3E+38\r3E+38\r0\r");
  platform.TypeText("q");  // typed before the key wait: discarded
  platform.later_keys.push_back(CharacterKey('x'));
  EXPECT_EQ(RunProgram(platform), 1);

  const int credit = RowStartingWith(platform, testing::Label(testing::kCreditTemplate));
  ASSERT_NE(credit, 0);
  // The credit line was finished, so the report begins at column 1 and leaves this row empty. The
  // report then stands on credit + 2; the key wait's own line break leaves credit + 3 empty, and
  // its prompt takes credit + 4.
  EXPECT_EQ(Trimmed(platform.Row(credit + 1)), "");
  EXPECT_EQ(Trimmed(platform.Row(credit + 2)),
            std::string(kOverflowReport) + "02EC");
  EXPECT_EQ(Trimmed(platform.Row(credit + 3)), "");
  EXPECT_EQ(Trimmed(platform.Row(credit + 4)), testing::kHitAnyKey);
  EXPECT_EQ(platform.Screen().CursorRow(), credit + 5);
  EXPECT_EQ(platform.Screen().CursorColumn(), 1);

  EXPECT_TRUE(platform.keys.empty());
  EXPECT_TRUE(platform.later_keys.empty());
  EXPECT_TRUE(platform.break_setting);
  const Trace& trace = platform.trace;
  // The key wait has to be over before anything is given back, since it still needs the keyboard
  // and the screen.
  EXPECT_EQ(Trace(trace.end() - 5, trace.end()),
            (Trace{"pause", "discard", "key", "break on", "release"}));
}

TEST(TerminationTest, BreakStandsAfterTheTypedTextThenTheKeyWaitBelowIt) {
  FakePlatform platform;
  platform.TypeText("12");
  // Character 3, Ctrl-C, breaks off the reply after "12". The "after" behind it is still waiting
  // then and is discarded with the break, so it cannot end the key wait.
  platform.keys.push_back(CharacterKey(3));
  platform.TypeText("after");
  platform.later_keys.push_back(CharacterKey('x'));
  EXPECT_EQ(RunProgram(platform), 0);

  const int prompt = RowStartingWith(platform, testing::kStartingBalancePrompt);
  ASSERT_NE(prompt, 0);
  EXPECT_EQ(Trimmed(platform.Row(prompt)),
            testing::kStartingBalancePrompt + std::string("12") + testing::kBreak);
  // No empty row here, unlike after a report: "*Break*" leaves the print position in mid-line, so
  // the key wait's line break leads straight to the next row.
  EXPECT_EQ(Trimmed(platform.Row(prompt + 1)), testing::kHitAnyKey);
  EXPECT_EQ(platform.Screen().CursorRow(), prompt + 2);
  EXPECT_TRUE(platform.later_keys.empty());
  EXPECT_TRUE(platform.break_setting);
}

TEST(TerminationTest, TheBreakSettingFoundIsGivenBackOnEveryWayOut) {
  struct Case {
    const char* name;
    std::string keys;
    int exit_code;
  };
  const Case cases[] = {
      {"normal end", "0\r0\rN\r", 0},
      {"report", "3E+38\r3E+38\r0\r", 1},
      {"break", "1\x03", 0},
  };
  // A setting found off has to stay off; code that simply switched BREAK on at the end would pass
  // with true and fail with false.
  for (bool found : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      FakePlatform platform;
      platform.break_setting = found;
      platform.TypeText(c.keys);
      // Needed by the report and the break, which wait for a key; the normal end leaves it unread.
      platform.later_keys.push_back(CharacterKey('x'));
      EXPECT_EQ(RunProgram(platform), c.exit_code);
      EXPECT_EQ(platform.break_setting, found);
      // Start-up switches the setting off without looking at its value, so the trace holds this
      // entry even when it was off already.
      EXPECT_EQ(platform.trace.front(), "break off");
    }
  }
}

TEST(TerminationTest, TheBreakSettingIsGivenBackEvenWhenTheRunIsCutShort) {
  FakePlatform platform;
  platform.TypeText("12");  // the scripted keys run out mid-reply
  // KeysExhausted matches none of RunProgram's handlers and skips its termination steps. The
  // setting is given back by the destructor of SavedBreakSetting as the stack unwinds.
  EXPECT_THROW(RunProgram(platform), FakePlatform::KeysExhausted);
  EXPECT_TRUE(platform.break_setting);
}

TEST(TerminationTest, OutputRedirectedWithTheKeyboardHasNoKeyWait) {
  FakePlatform platform;
  // Only the output is redirected and the keyboard stays the console. One redirected handle is
  // enough to drop the key wait, so no later key is supplied.
  platform.output_is_console = false;
  platform.TypeText("3E+38\r3E+38\r0\r");
  EXPECT_EQ(RunProgram(platform), 1);
  EXPECT_EQ(platform.pauses, 0);
  // The first CR LF ends the credit line and the second is the report's own, which gives the empty
  // line in between.
  EXPECT_TRUE(EndsWith(platform.Output(),
                       "\r\n\r\n" + std::string(kOverflowReport) + "02EC\r\n"));
}

TEST(TerminationTest, InputRedirectedEndOfInputMidLineReportsOnTheNextRow) {
  FakePlatform platform;
  platform.input_is_console = false;
  // "25" answers the starting balance, and the input ends when the first entry is asked for.
  platform.input = "25\r\n";
  EXPECT_EQ(RunProgram(platform), 1);
  const int request = RowStartingWith(platform, testing::EntryPrompt(1));
  ASSERT_NE(request, 0);
  EXPECT_EQ(Trimmed(platform.Row(request)), Trimmed(testing::EntryPrompt(1)));
  // The prompt leaves the print position in mid-line, so the report comes on the very next row
  // with no empty one between.
  EXPECT_EQ(Trimmed(platform.Row(request + 1)),
            testing::ReportLine(testing::kInputPastEndOfFile, "019A"));
  EXPECT_EQ(platform.pauses, 0);
}

// --- redirected runs -------------------------------------------------------

TEST(TerminationTest, EveryDeviceFailureOfStandardInputIsReportedByTheTable) {
  struct Case {
    DeviceFailure failure;
    bool disk;
    std::string_view text;
  };
  // The kind of unit can change the text: kNotReady is "Disk not ready" for a disk and "Device
  // timeout" otherwise, while kOther reads the same for both.
  const Case cases[] = {
      {DeviceFailure::kSharingViolation, true, "Permission denied"},
      {DeviceFailure::kWriteProtected, true, "Permission denied"},
      {DeviceFailure::kUnitNotPresent, false, "Device unavailable"},
      {DeviceFailure::kOutOfPaper, false, "Out of paper"},
      {DeviceFailure::kWriteFault, false, "Device fault"},
      {DeviceFailure::kNotReady, true, "Disk not ready"},
      {DeviceFailure::kUnknownMedium, true, "Disk-media error"},
      {DeviceFailure::kOther, true, "Device I/O error"},
      {DeviceFailure::kNotReady, false, "Device timeout"},
      {DeviceFailure::kOther, false, "Device I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakePlatform platform;
    Redirect(platform, "");
    StandardInputRead failed;
    failed.status = StandardInputRead::Status::kFailed;
    failed.failure = c.failure;
    failed.failed_unit_is_disk = c.disk;
    platform.input_failure = failed;
    EXPECT_EQ(RunProgram(platform), 1);
    // The first read fails, so the place is 0112, the starting balance, and not the 019A of an
    // entry. The prompt is followed by the report's line break alone.
    EXPECT_TRUE(EndsWith(platform.Output(),
                         testing::kStartingBalancePrompt + std::string("\r\n") +
                             testing::ReportLine(c.text, "0112") + "\r\n"))
        << platform.Output();
    EXPECT_EQ(platform.pauses, 0);
  }
}

TEST(TerminationTest, ABreakByteInRedirectedInputEndsWithBreakAndNoLineBreak) {
  FakePlatform platform;
  // Split for the same reason as the NO87 text: "3" and "4" are hexadecimal digits and would be
  // drawn into \x03.
  Redirect(platform,
           "12\x03"
           "34\r\n");
  EXPECT_EQ(RunProgram(platform), 0);
  // The "12" read before the break byte is not echoed when redirected, so "*Break*" directly
  // follows the prompt, and the "34" after it leaves no trace in the output.
  EXPECT_TRUE(EndsWith(platform.Output(), testing::kStartingBalancePrompt + std::string(testing::kBreak)))
      << platform.Output();
  EXPECT_EQ(platform.pauses, 0);
  EXPECT_TRUE(platform.break_setting);
}

}  // namespace
}  // namespace varnhold
