// MachineRig: the in-memory machine that unit tests and fuzz targets run
// the run-time's parts on.
//
// The machine is its FakePlatform: keys, standard input, the handles'
// redirection, the text space room, the environment and the hardware
// extended format are all scripted there, and nowhere else. The rest is
// made from the platform as start-up makes it, on first use and in the
// order it needs: the run state (RunStateOf), the text space
// (TextSpaceRoom), the arithmetic (StartFloatingPoint on NO87 and the
// hardware), the console, line entry, prompted input and the
// template printer. So a test cannot set a handle redirected in the run
// state and not on the platform, or the other way round: once the run state
// is made, a part asked for on a platform whose handles say otherwise
// throws RedirectionChanged.
//
//   MachineRig rig(kOutputRedirected);
//   // The run state, the console, the text space and the arithmetic are
//   // made here, with the printer.
//   TemplatePrinter& templates = rig.templates();
//   templates.BeginTemplate(TextConstant("#.##"));
//   templates.PrintTemplatedItem(2.5f, ItemEnd::kEndLine);
//   EXPECT_EQ(rig.platform.Output(), "2.50\r\n");
//
//   MachineRig rig;                        // both handles the console
//   rig.platform.TypeText("12");
//   rig.platform.keys.push_back(kEnterKey);
//   rig.line_entry().ReadReply(LineEntry::ReplyEnd::kEndLine);
//
// A test that needs a platform of its own (one that records calls, say)
// names it: BasicMachineRig<RecordingPlatform>, constructed from the rows
// and the width as FakePlatform is.
#ifndef VARNHOLD_TESTS_MACHINE_RIG_H_
#define VARNHOLD_TESTS_MACHINE_RIG_H_

#include <optional>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "console/line_entry.h"
#include "console/prompted_input.h"
#include "numbers/arithmetic.h"
#include "platform/fake_platform.h"
#include "program/startup.h"
#include "runtime/run_state.h"
#include "templates/templates.h"
#include "text/text_space.h"

namespace varnhold::testing {

// What the rig writes on its platform before anything is made from it.
struct MachineSetup {
  bool input_redirected = false;
  bool output_redirected = false;
  // The hardware extended format where the build has it, or the software
  // one: set on the platform as the machine's hardware.
  ArithmeticPath path = ArithmeticPath::kHardware;
  int rows = 25;
  int width = 80;
};

// Both handles redirected, as a run from a file into a file.
inline constexpr MachineSetup kRedirected{.input_redirected = true,
                                          .output_redirected = true};
// Standard output redirected, the keyboard still read.
inline constexpr MachineSetup kOutputRedirected{.output_redirected = true};

template <typename PlatformType>
class BasicMachineRig {
 public:
  // Thrown when a part is asked for after the platform's handles changed
  // from what the run state was made from.
  struct RedirectionChanged : std::logic_error {
    RedirectionChanged()
        : std::logic_error("the platform's redirection changed after the run state was made") {}
  };

  explicit BasicMachineRig(MachineSetup setup = {})
      : platform(setup.rows, setup.width) {
    platform.input_is_console = !setup.input_redirected;
    platform.output_is_console = !setup.output_redirected;
    platform.extended_hardware = setup.path == ArithmeticPath::kHardware;
  }
  BasicMachineRig(const BasicMachineRig&) = delete;
  BasicMachineRig& operator=(const BasicMachineRig&) = delete;

  PlatformType platform;

  // Row `row` of the screen as text, its trailing blanks dropped.
  std::string Row(int row) const {
    std::string text = platform.Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  // The run state start-up makes from the platform; its error and statement
  // offset are the test's to set and read.
  RunState& run() {
    if (!run_) {
      run_ = RunStateOf(platform);
    } else if (run_->input_redirected == platform.StandardInputIsConsole() ||
               run_->output_redirected == platform.StandardOutputIsConsole()) {
      throw RedirectionChanged();
    }
    return *run_;
  }
  TextSpace& texts() {
    if (!texts_) texts_.emplace(platform.TextSpaceRoom());
    return *texts_;
  }
  const Arithmetic& arithmetic() {
    if (!arithmetic_) {
      arithmetic_.emplace(StartFloatingPoint(platform.EnvironmentValue("NO87"),
                                             platform.HasExtendedHardware())
                              .path);
    }
    return *arithmetic_;
  }
  Console& console() {
    RunState& state = run();
    if (!console_) console_.emplace(platform, state);
    return *console_;
  }
  LineEntry& line_entry() {
    Console& screen = console();
    if (!line_entry_) line_entry_.emplace(screen, platform, *run_);
    return *line_entry_;
  }
  PromptedInput& input() {
    LineEntry& entry = line_entry();
    if (!input_) input_.emplace(*console_, entry, texts(), arithmetic());
    return *input_;
  }
  TemplatePrinter& templates() {
    Console& screen = console();
    if (!templates_) templates_.emplace(screen, texts(), arithmetic());
    return *templates_;
  }

 private:
  // In the order of making, so that each is unmade before what it uses.
  std::optional<RunState> run_;
  std::optional<TextSpace> texts_;
  std::optional<Arithmetic> arithmetic_;
  std::optional<Console> console_;
  std::optional<LineEntry> line_entry_;
  std::optional<PromptedInput> input_;
  std::optional<TemplatePrinter> templates_;
};

using MachineRig = BasicMachineRig<FakePlatform>;

}  // namespace varnhold::testing

#endif  // VARNHOLD_TESTS_MACHINE_RIG_H_
