/*
 * Writes the program's error, break and key-wait texts to the console, built from numbered
 * messages. The report functions go through WriteMessage, which turns a number into text, and
 * WriteText, which hands the bytes to the console. ReportError and ReportBreak also store the code
 * in the RunState, and ReportError reads the failing statement's offset from it.
 */
#include "program/report.h"

#include <string_view>

#include "runtime/messages.h"

namespace varnhold {

namespace {

void WriteText(Console& console, std::string_view text) {
  console.WriteDirect(
      {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Exactly four upper-case hexadecimal digits, leading zeros kept.
void WriteHexWord(Console& console, uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // Shifts from the top digit down: 0x1A2F gives 1, A, 2, F.
  const char text[4] = {kDigits[value >> 12 & 0xF], kDigits[value >> 8 & 0xF],
                        kDigits[value >> 4 & 0xF], kDigits[value & 0xF]};
  // The array has no terminating NUL, so its size must go along.
  WriteText(console, {text, sizeof text});
}

// " in ", "module ", the module name, " at address ", segment:offset.
void WriteLocationSuffix(Console& console, RuntimeErrorCode code,
                         uint16_t offset) {
  // 0x9400's own text already ends in " in ".
  if (code < error::kNoLineNumber) WriteMessage(console, message::kIn);
  WriteMessage(console, message::kModule);
  WriteText(console, kLedgerModuleName);
  WriteMessage(console, message::kAtAddress);
  WriteHexWord(console, kLedgerSegment);
  WriteText(console, ":");
  WriteHexWord(console, offset);
}

}  // namespace

void WriteMessage(Console& console, uint16_t number) {
  // Low numbers are runtime errors and are moved up to where their texts are kept; higher ones are
  // looked up as they stand.
  if (number <= error::kLastNumberedError) {
    number = static_cast<uint16_t>(number + message::kNumberedErrorBase);
  }
  std::optional<std::string_view> text = MessageText(number);
  // This fallback must have a text of its own, as the result is dereferenced unchecked.
  if (!text) text = MessageText(message::kUnprintableError);
  WriteText(console, *text);
}

void WriteLineBreak(Console& console) { WriteText(console, "\r\n"); }

void ReportError(Console& console, RunState& run, RuntimeErrorCode code) {
  run.current_error = code;
  WriteLineBreak(console);
  WriteMessage(console, code);
  // A start-up failure is reported without a module and address.
  if (!IsStartUpFailure(code)) {
    WriteLocationSuffix(console, code, run.statement_offset);
  }
  WriteLineBreak(console);
}

void ReportBreak(Console& console, Platform& platform, RunState& run) {
  platform.DiscardTypeAhead();
  run.current_error = error::kBreak;
  WriteMessage(console, error::kBreak);
}

void KeyWait(Console& console, Platform& platform, const RunState& run) {
  // With either side redirected, nothing is written and no key is awaited.
  if (run.input_redirected || run.output_redirected) return;
  WriteLineBreak(console);
  WriteMessage(console, message::kHitAnyKey);
  platform.Pause();
  // Discarding after the pause keeps a key typed before or during it from answering the prompt.
  platform.DiscardTypeAhead();
  platform.ReadKey();  // any key, the break included; not echoed
  WriteLineBreak(console);
}

void WriteFrameError(Console& console, uint8_t failure) {
  WriteMessage(console, message::kRunTimeErrorPrefix);
  // The failure number is an offset into a run of messages: 2 picks kFrameErrorBase + 2.
  WriteMessage(console,
               static_cast<uint16_t>(message::kFrameErrorBase + failure));
}

}  // namespace varnhold
