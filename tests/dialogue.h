// The dialogue's texts as the tests expect to see them, written out here on
// their own (not taken from the program) so that a changed text in the
// program shows as a failing test. Each text is written once.
#ifndef VARNHOLD_TESTS_DIALOGUE_H_
#define VARNHOLD_TESTS_DIALOGUE_H_

#include <string>
#include <string_view>
#include <vector>

namespace varnhold::testing {

// The banner and the instructions, each line as written before its CR LF,
// and all of them as the redirected run writes them.
inline constexpr char kRuleLine[] = "===============================================";
// The rights line; without its blank on each side, also the licence line
// of --version.
inline constexpr char kRightsLine[] = " (C) Varnhold developers. MIT License applies. ";
inline constexpr const char* kBannerLines[] = {
    kRuleLine,
    " Varnhold ",
    kRightsLine,
    kRuleLine,
    " This program is easy to use. Just start by ",
    " Entering the starting balance then enter each ",
    " Transaction either as a credit like 67.09 or as ",
    " Debit like -786.09. After your done ",
    " Enter 0 or press enter you'll get the running balance.",
    " Enter N for No when you are finished.",
    "",
};
inline std::string Banner() {
  std::string text;
  for (const char* line : kBannerLines) text.append(line).append("\r\n");
  return text;
}

inline constexpr char kStartingBalancePrompt[] =
    "Type starting balance, then press <ENTER>: ";
inline constexpr char kEntryRequest[] = ") Enter transaction amount (0 to end): ";
inline constexpr char kContinuePrompt[] =
    "Enter Y for Yes to Continue or N for No to Stop ? ";
inline constexpr char kRedoFromStart[] = "Redo from start";
inline constexpr char kDashLine[] = "--------------------------";  // above the total
inline constexpr char kHitAnyKey[] = "Hit any key to return to system";
inline constexpr char kBreak[] = "*Break*";  // the break's report

// The ledger's money-line templates, and the label each writes before its
// field: Label(kCreditTemplate) -> "CREDIT: ".
inline constexpr char kBalanceTemplate[] = "Your Balance is $$##,###,###.##";
inline constexpr char kTotalTemplate[] = "Final Total: $$##,###,###.##";
inline constexpr char kCreditTemplate[] = "CREDIT: $$###,###.##";
inline constexpr char kDebitTemplate[] = "DEBIT:  $$###,###.##";
inline std::string_view Label(std::string_view picture) {
  return picture.substr(0, picture.find("$$"));
}

// Messages of the failures the tests provoke most.
inline constexpr char kOverflow[] = "Overflow";
inline constexpr char kTypeMismatch[] = "Type mismatch";
inline constexpr char kInputPastEndOfFile[] = "Input past end of file";
inline constexpr char kUnprintableError[] = "Unprintable error";
inline constexpr char kRequiresNewerSystem[] = "Requires DOS 2.10 or later";
inline constexpr char kOutOfMemory[] = "Out of memory";

// The fatal start-up frame errors: the number and the reason, each line
// ended, as the message after the heading.
//   FrameError(kStackOverflow) -> "\r\nrun-time error R6000\r\n- stack overflow\r\n"
inline constexpr char kRunTimeErrorHeading[] = "run-time error ";
inline constexpr char kStackOverflow[] = "R6000\r\n- stack overflow\r\n";
inline constexpr char kFloatingPointNotLoaded[] = "R6002\r\n- floating point not loaded\r\n";
inline constexpr char kIntegerDivideByZero[] = "R6003\r\n- integer divide by 0\r\n";
inline std::string FrameError(std::string_view number_and_reason) {
  return std::string("\r\n") + kRunTimeErrorHeading + std::string(number_and_reason);
}

// A failure report's line: the message and the place of the failing
// statement, at the ledger's segment.
//   ReportLine("Overflow", "02EC")
//     -> "Overflow in module ZEMRO    at address 0DE4:02EC"
inline constexpr char kReportPlace[] = " in module ZEMRO    at address 0DE4:";
inline std::string ReportLine(std::string_view message, std::string_view offset) {
  return std::string(message) + kReportPlace + std::string(offset);
}

// What follows a refused reply's line end, redirected: an empty line, the
// error's message when the conversion raised one, and "Redo from start".
//   "abc\r\n" + Refusal()            -> "abc\r\n\r\nRedo from start\r\n"
//   "1e39\r\n" + Refusal("Overflow") -> "1e39\r\n\r\nOverflow\r\nRedo from start\r\n"
inline std::string Refusal(std::string_view message = {}) {
  std::string text = "\r\n";
  if (!message.empty()) text.append(message).append("\r\n");
  return text + kRedoFromStart + "\r\n";
}

// The request for entry `number`: " 1 ) Enter transaction amount (0 to end): ".
inline std::string EntryPrompt(int number) {
  return " " + std::to_string(number) + " " + kEntryRequest;
}

// A text as a screen row reads back: its trailing blanks dropped.
//   RowText(EntryPrompt(1)) -> " 1 ) Enter transaction amount (0 to end):"
inline std::string RowText(std::string_view text) {
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

// Redirected output split at each CR LF; what follows the last CR LF comes
// last, so output that ends with a line break ends with an empty element.
inline std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = output.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(output.substr(start, end - start));
  }
  lines.push_back(output.substr(start));
  return lines;
}

}  // namespace varnhold::testing

#endif  // VARNHOLD_TESTS_DIALOGUE_H_
