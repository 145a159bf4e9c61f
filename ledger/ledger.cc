/*
 * Runs the ledger dialogue from a single LedgerVariables that lives for the whole run. The banner
 * and the starting balance come once; after them an outer loop repeats cycles, and an inner loop
 * fills the amount table, whose count then bounds the ordering and posting done in
 * ledger/ordering.cc. Posting changes the balance in place, so the total printed after it is also
 * the opening balance of the next cycle.
 */
#include "ledger/ledger.h"

#include "ledger/ordering.h"
#include "ledger/statements.h"
#include "runtime/error.h"

namespace varnhold {

namespace {

constexpr TextConstant kRuleLine =
    "===============================================";
constexpr TextConstant kTitleLine = " Varnhold ";
constexpr TextConstant kRightsLine = kBannerRightsLine;
constexpr TextConstant kInstructionLine1 =
    " This program is easy to use. Just start by ";
constexpr TextConstant kInstructionLine2 =
    " Entering the starting balance then enter each ";
constexpr TextConstant kInstructionLine3 =
    " Transaction either as a credit like 67.09 or as ";
constexpr TextConstant kInstructionLine4 =
    " Debit like -786.09. After your done ";
constexpr TextConstant kInstructionLine5 =
    " Enter 0 or press enter you'll get the running balance.";
constexpr TextConstant kInstructionLine6 =
    " Enter N for No when you are finished.";
constexpr TextConstant kEmptyText = "";
constexpr TextConstant kStartingBalancePrompt =
    "Type starting balance, then press <ENTER>: ";
constexpr TextConstant kBalanceTemplate = "Your Balance is $$##,###,###.##";
constexpr TextConstant kEntryRequest = ") Enter transaction amount (0 to end): ";
constexpr TextConstant kDashLine = "--------------------------";
constexpr TextConstant kTotalTemplate = "Final Total: $$##,###,###.##";
constexpr TextConstant kContinuePrompt =
    "Enter Y for Yes to Continue or N for No to Stop ";
// Must stay upper case: the reply is upper-cased before the comparison, so a typed "n" matches as
// well.
constexpr TextConstant kStopReply = "N";
constexpr float kZero = 0.0f;

// An amount: one Single, nothing after the prompt. The continue reply: one
// text, "? " after the prompt.
constexpr auto kSingleAmountList =
    MakeInputTypeList(input_flags::kNoQuestionMark, ItemType::kSingle);
constexpr auto kTextReplyList = MakeInputTypeList(0, ItemType::kText);

}  // namespace

void LedgerMain(LedgerServices& s) {
  RunState& run = s.run;
  LedgerVariables v(s.texts);

  run.statement_offset = statement::kClearScreen;
  s.console.ClearScreen(-1);

  // The position in this array fixes a line's failure place: the first has 0x0041 (65), the second
  // 76, the eleventh 175. Up to 19 lines stay below kStartingBalance (274).
  const TextConstant* banner[] = {
      &kRuleLine,         &kTitleLine,        &kRightsLine,
      &kRuleLine,         &kInstructionLine1, &kInstructionLine2,
      &kInstructionLine3, &kInstructionLine4, &kInstructionLine5,
      &kInstructionLine6, &kEmptyText};
  uint16_t offset = statement::kBanner;
  for (const TextConstant* line : banner) {
    run.statement_offset = offset;
    offset = static_cast<uint16_t>(offset + 11);
    s.console.PrintTextItem(*line, ItemEnd::kEndLine);
  }

  run.statement_offset = statement::kStartingBalance;
  s.input.InputBegin(kStartingBalancePrompt, kSingleAmountList);
  s.input.InputItemSingle(v.balance);
  s.input.InputEnd();

  for (;;) {
    run.statement_offset = statement::kBalanceLine;
    s.templates.BeginTemplate(kBalanceTemplate);
    s.templates.PrintTemplatedItem(v.balance, ItemEnd::kEndLine);

    // entry_count is both the slot being filled and, once the loop ends, the number of amounts. It
    // starts at 1 because slot 0 is unused.
    for (v.entry_count = 1;; ++v.entry_count) {
      run.statement_offset = statement::kEntryNumber;
      s.console.PrintIntItem(v.entry_count, ItemEnd::kKeepPosition);
      run.statement_offset = statement::kEntryRequest;
      s.console.PrintTextItem(kEntryRequest, ItemEnd::kKeepPosition);
      run.statement_offset = statement::kAmountInput;
      // The prompt is empty because the entry number and request are already on the line.
      s.input.InputBegin(kEmptyText, kSingleAmountList);
      s.input.InputItemSingle(v.amount_table[v.entry_count]);
      s.input.InputEnd();

      run.statement_offset = statement::kZeroTest;
      if (s.arithmetic.CompareSingles(v.amount_table[v.entry_count], kZero) == 0) {
        // Typing 5 then 0 leaves the count at 1; a zero typed first leaves 0, so nothing is posted
        // and the balance stands.
        --v.entry_count;  // the zero is not an entry
        break;
      }
      // Slot 100 is the table's last; leaving here skips the increment, so the count stays 100.
      if (v.entry_count == 100) break;
    }

    run.statement_offset = statement::kOrdering;
    // Must precede posting, since each addition rounds: from 0, the amounts 1, 1, 16777216 give
    // 16777218 as typed but 16777216 largest first.
    OrderAmounts(v);
    PostAmounts(s.arithmetic, s.templates, run, v);

    run.statement_offset = statement::kEmptyLine;
    s.console.PrintTextItem(kEmptyText, ItemEnd::kEndLine);
    run.statement_offset = statement::kDashLine;
    s.console.PrintTextItem(kDashLine, ItemEnd::kEndLine);
    run.statement_offset = statement::kTotalLine;
    s.templates.BeginTemplate(kTotalTemplate);
    s.templates.PrintTemplatedItem(v.balance, ItemEnd::kEndLine);

    run.statement_offset = statement::kContinueInput;
    s.input.InputBegin(kContinuePrompt, kTextReplyList);
    s.input.InputItemText(v.answer, 0);
    s.input.InputEnd();

    run.statement_offset = statement::kUpperCase;
    TextAssign(s.texts, TextUpperCase(s.texts, v.answer), v.answer);
    run.statement_offset = statement::kStopTest;
    // Any other reply falls through to the next cycle; EndOfProgram does not return, so no break
    // follows it.
    if (TextCompare(s.texts, v.answer, kStopReply) == 0) {
      run.statement_offset = statement::kEnd;
      EndOfProgram();
    }
  }
}

}  // namespace varnhold
