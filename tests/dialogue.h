// The dialogue's texts as the tests expect to see them, written out here on
// their own (not taken from the program) so that a changed text in the
// program shows as a failing test. Each text is written once.
#ifndef VARNHOLD_TESTS_DIALOGUE_H_
#define VARNHOLD_TESTS_DIALOGUE_H_

#include <string>
#include <string_view>
#include <vector>

namespace varnhold::testing {

// The banner's rights line, without the blank on each side of it; also the
// licence line of --version.
inline constexpr char kRightsLine[] = "(C) Varnhold developers. MIT License applies.";
inline constexpr char kStartingBalancePrompt[] =
    "Type starting balance, then press <ENTER>: ";
inline constexpr char kEntryRequest[] = ") Enter transaction amount (0 to end): ";
inline constexpr char kContinuePrompt[] =
    "Enter Y for Yes to Continue or N for No to Stop ? ";
inline constexpr char kRedoFromStart[] = "Redo from start";
inline constexpr char kDashLine[] = "--------------------------";  // above the total
inline constexpr char kHitAnyKey[] = "Hit any key to return to system";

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
