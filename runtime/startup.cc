/*
 * Builds the run's services on the platform, runs the ledger inside one try block, and turns the
 * exceptions that end it into a report or a quiet finish. Control then falls through to a single
 * termination sequence.
 */
#include "runtime/startup.h"

#include "console/arithmetic.h"
#include "console/console.h"
#include "console/line_entry.h"
#include "console/prompted_input.h"
#include "console/templates.h"
#include "console/text_value.h"
#include "ledger/ledger.h"
#include "runtime/error.h"
#include "runtime/report.h"
#include "runtime/run_state.h"

namespace varnhold {

int RunProgram(Platform& platform) {
  RunState run;
  // Set before Console and LineEntry are built, since both receive the run state.
  run.InputRedirected = !platform.StandardInputIsConsole();
  run.OutputRedirected = !platform.StandardOutputIsConsole();

  const bool saved_break = platform.BreakSetting();
  platform.SetBreakSetting(false);

  Arithmetic arithmetic(platform.HasExtendedHardware()
                            ? ArithmeticPath::kHardware
                            : ArithmeticPath::kSoftware);
  TextSpace texts(platform.TextSpaceRoom());
  // Each object takes ones declared above it, so the declaration order matters.
  Console console(platform, run);
  LineEntry line_entry(console, platform, run);
  PromptedInput input(console, line_entry, texts, arithmetic);
  TemplatePrinter templates(console, texts, arithmetic);
  LedgerServices services{console, templates, input, texts, arithmetic, run};

  try {
    LedgerMain(services);
  } catch (const ProgramEnd&) {
    // Clears any code left from earlier, so a program end skips the key wait below.
    run.CurrentError = 0;
  } catch (const RuntimeError& raised) {
    ReportError(console, run, raised.code);
  } catch (const BreakRequest&) {
    ReportBreak(console, run);
  }

  if (run.CurrentError != 0) KeyWait(console, run);
  if (console.ScreenUsed()) {
    TextScreen& screen = platform.Screen();
    // Keeps the cursor on the row: with a width of 80, column 81 becomes 80.
    screen.SetCursor(console.Row(), std::min(console.Column(), console.ScreenWidth()));
    screen.SetCursorShape(CursorShape::StartUp);
    screen.SetCursorVisible(true);
  }
  platform.SetBreakSetting(saved_break);
  platform.FlushStandardOutput();
  platform.ReleaseScreen();
  // Reported errors and breaks also return 0.
  return 0;
}

}  // namespace varnhold
