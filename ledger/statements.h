// The failure places of the ledger: before its service calls, each statement
// of LedgerMain and of the posting that calls a service stores its own offset
// in RunState::statement_offset, and an error report shows it after the
// ledger's segment (program/report.h). Fixed, so the same failure gives the
// same place on every run; distinct, so a place names one statement. In the
// order of the statements.
#ifndef VARNHOLD_LEDGER_STATEMENTS_H_
#define VARNHOLD_LEDGER_STATEMENTS_H_

#include <cstdint>

namespace varnhold::statement {

constexpr uint16_t kClearScreen = 0x0030;
constexpr uint16_t kBanner = 0x0041;  // + 11 per banner line
constexpr uint16_t kStartingBalance = 0x0112;
constexpr uint16_t kBalanceLine = 0x0149;
constexpr uint16_t kEntryNumber = 0x016E;
constexpr uint16_t kEntryRequest = 0x0183;
constexpr uint16_t kAmountInput = 0x019A;
constexpr uint16_t kZeroTest = 0x01C7;
constexpr uint16_t kOrdering = 0x0204;
constexpr uint16_t kCreditLine = 0x02A6;
constexpr uint16_t kDebitLine = 0x02C9;
constexpr uint16_t kPostingAddition = 0x02EC;
constexpr uint16_t kEmptyLine = 0x0310;
constexpr uint16_t kDashLine = 0x0321;
constexpr uint16_t kTotalLine = 0x0332;
constexpr uint16_t kContinueInput = 0x0357;
constexpr uint16_t kUpperCase = 0x0384;
constexpr uint16_t kStopTest = 0x03A1;
constexpr uint16_t kEnd = 0x03BE;

}  // namespace varnhold::statement

#endif  // VARNHOLD_LEDGER_STATEMENTS_H_
