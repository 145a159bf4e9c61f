// The ledger's texts as the end-to-end tests expect to see them, written out
// here on their own (not taken from the program) so that a changed text in
// the program shows as a failing test.
#ifndef VARNHOLD_TESTS_DIALOGUE_H_
#define VARNHOLD_TESTS_DIALOGUE_H_

#include <string>
#include <vector>

namespace varnhold::testing {

inline constexpr char kStartingBalancePrompt[] =
    "Type starting balance, then press <ENTER>: ";
inline constexpr char kEntryRequest[] = ") Enter transaction amount (0 to end): ";
inline constexpr char kContinuePrompt[] =
    "Enter Y for Yes to Continue or N for No to Stop ? ";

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
