#include "program/startup.h"

#include <algorithm>
#include <new>
#include <optional>

#include "console/console.h"
#include "console/line_entry.h"
#include "console/prompted_input.h"
#include "templates/templates.h"
#include "text/text_value.h"
#include "ledger/ledger.h"
#include "runtime/error.h"
#include "program/report.h"
#include "runtime/run_state.h"

namespace varnhold {

namespace {

constexpr std::string_view kNo87Name = "NO87";

// Failure numbers of the fatal start-up frame errors.
namespace frame_error {
constexpr uint8_t kStackOverflow = 0;
constexpr uint8_t kFloatingPointNotLoaded = 2;
constexpr uint8_t kIntegerDivideByZero = 3;
}  // namespace frame_error

// The BREAK setting found at start-up. Once start-up has switched it off it
// is given back on every way out: the normal end, a report, the break, and
// an exception that is none of the run-time's own.
class SavedBreakSetting {
 public:
  explicit SavedBreakSetting(Platform& platform) : platform_(platform) {}
  SavedBreakSetting(const SavedBreakSetting&) = delete;
  SavedBreakSetting& operator=(const SavedBreakSetting&) = delete;
  ~SavedBreakSetting() { GiveBack(); }

  void SaveAndSwitchOff() {
    saved_ = platform_.BreakSetting();
    platform_.SetBreakSetting(false);
  }
  void GiveBack() {
    if (!saved_) return;
    platform_.SetBreakSetting(*saved_);
    saved_.reset();
  }

 private:
  Platform& platform_;
  std::optional<bool> saved_;
};

void WriteNotice(Console& console, std::string_view text) {
  console.WriteDirect(
      {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  WriteLineBreak(console);
}

// Start-up from the frame checks on, then LedgerMain. Returns only the exit
// code of a frame error: everything else leaves by an exception (a raised
// error, the break, EndOfProgram).
int StartAndRunLedger(Platform& platform, RunState& run, Console& console,
                      SystemVersion version, SavedBreakSetting& break_setting) {
  const FrameCheck frame = platform.CheckFrame();
  if (!frame.stack_fits) {
    WriteFrameError(console, frame_error::kStackOverflow);
    return kFrameErrorExitCode;
  }
  // The ledger's variables start at zero: LedgerMain makes them so.

  const FloatingPointStart floating_point =
      StartFloatingPoint(platform.EnvironmentValue(kNo87Name), platform.HasExtendedHardware());
  if (!floating_point.notice.empty())
    WriteNotice(console, floating_point.notice);
  if (!frame.floating_point_starts) {
    WriteFrameError(console, frame_error::kFloatingPointNotLoaded);
    return kFrameErrorExitCode;
  }
  Arithmetic arithmetic(floating_point.path);

  // The run-time's initialisers run here, before the run-time's own
  // divide-error trap is in place.
  if (frame.divide_error_during_start_up) {
    WriteFrameError(console, frame_error::kIntegerDivideByZero);
    return kFrameErrorExitCode;
  }

  if (version.major == 2 && version.minor < 10) {
    RaiseError(error::kRequiresNewerSystem);
  }

  // Failures are raised where they are found (arithmetic results, reads of
  // standard input), so there are no traps to install. The console was made
  // before the first output, which may be the NO87 notice.
  const size_t room = platform.TextSpaceRoom();
  if (room == 0) RaiseError(error::kStartUpOutOfMemory);
  TextSpace texts(room);

  // The redirection flags were set with the console, since direct output
  // depends on them.
  break_setting.SaveAndSwitchOff();

  LineEntry line_entry(console, platform, run);
  PromptedInput input(console, line_entry, texts, arithmetic);
  TemplatePrinter templates(console, texts, arithmetic);
  LedgerServices services{console, templates, input, texts, arithmetic, run};
  LedgerMain(services);
}

// Termination's screen step: the hardware cursor shown again. Direct console
// output moves the cursor as it writes, so after any output the cursor goes
// to the print position, in the shape it had at start-up.
void GiveBackCursor(Platform& platform, const Console& console) {
  TextScreen& screen = platform.Screen();
  if (console.ScreenUsed()) {
    screen.SetCursor(console.Row(),
                     std::min(console.Column(), console.ScreenWidth()));
    screen.SetCursorShape(CursorShape::StartUp);
  }
  screen.SetCursorVisible(true);
}

}  // namespace

FloatingPointStart StartFloatingPoint(std::optional<std::string_view> no87_value,
                                      bool has_extended_hardware) {
  FloatingPointStart start;
  start.path = has_extended_hardware ? ArithmeticPath::kHardware
                                     : ArithmeticPath::kSoftware;
  if (no87_value) {
    std::string_view text = *no87_value;
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    start.path = ArithmeticPath::kSoftware;
    start.notice = text;
  }
  return start;
}

RunState RunStateOf(const Platform& platform) {
  RunState run;
  run.input_redirected = !platform.StandardInputIsConsole();
  run.output_redirected = !platform.StandardOutputIsConsole();
  return run;
}

int RunProgram(Platform& platform) {
  const SystemVersion version = platform.Version();
  // The ledger cannot run at all: nothing is written, but the end is still
  // a failure to whoever started the program.
  if (version.major < 2) {
    platform.EndProcess(kFailureExitCode);
    return kFailureExitCode;
  }

  RunState run = RunStateOf(platform);
  Console console(platform, run);
  SavedBreakSetting break_setting(platform);

  int exit_code = kNormalExitCode;
  try {
    exit_code =
        StartAndRunLedger(platform, run, console, version, break_setting);
  } catch (const ProgramEnd&) {
    run.current_error = 0;
  } catch (const RuntimeError& raised) {
    ReportError(console, run, raised.code);
    exit_code = kFailureExitCode;
  } catch (const BreakRequest&) {
    ReportBreak(console, platform, run);
  } catch (const std::bad_alloc&) {
    // Memory ran out wherever it was asked for (a limit on the address
    // space, a huge terminal): a failure the program reports as its own,
    // with the terminal given back as after any other.
    ReportError(console, run, error::kStartUpOutOfMemory);
    exit_code = kFailureExitCode;
  }

  if (run.current_error != 0 && !IsStartUpFailure(run.current_error)) {
    KeyWait(console, platform, run);
  }
  GiveBackCursor(platform, console);
  break_setting.GiveBack();
  platform.StandardOutput().Flush();
  platform.ReleaseScreen();
  platform.EndProcess(exit_code);
  return exit_code;
}

}  // namespace varnhold
