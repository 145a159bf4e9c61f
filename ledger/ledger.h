// LedgerMain: the program's own routine, the whole dialogue of the ledger.
//
// Banner and instructions, the starting balance, then cycles: the balance,
// up to 100 amounts (0 or an empty reply ends them), the amounts ordered
// largest first and posted as CREDIT and DEBIT lines, the final total, and
// the continue question; "N" in either case ends the program.
//
// Every statement is a fixed sequence of service calls. Before its calls a
// statement sets its own failure place (RunState::statement_offset, one of
// ledger/statements.h), so an error report names the statement whose service
// failed.
#ifndef VARNHOLD_LEDGER_LEDGER_H_
#define VARNHOLD_LEDGER_LEDGER_H_

#include <string_view>

#include "numbers/arithmetic.h"
#include "console/console.h"
#include "console/prompted_input.h"
#include "templates/templates.h"
#include "text/text_value.h"
#include "runtime/run_state.h"

namespace varnhold {

// The banner's rights line, with the blanks the banner puts around it;
// --version prints it as the program's licence line.
inline constexpr std::string_view kBannerRightsLine =
    " (C) Varnhold developers. MIT License applies. ";

struct LedgerServices {
  Console& console;
  TemplatePrinter& templates;
  PromptedInput& input;
  TextSpace& texts;
  const Arithmetic& arithmetic;
  RunState& run;
};

// Never returns: it ends through EndOfProgram, or a RuntimeError unwinds it.
// Hot: the compiler takes a call that never returns for a cold path, and
// so would build the whole dialogue (and all it inlines) for size, with
// divisions for divisions by constants.
[[noreturn, gnu::hot]] void LedgerMain(LedgerServices& services);

}  // namespace varnhold

#endif  // VARNHOLD_LEDGER_LEDGER_H_
