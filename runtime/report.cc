/*
 * Turns message numbers into console output and records in the run state how the run failed. All
 * text goes out through WriteDirect, and KeyWait relies on the redirection flags having been set
 * beforehand.
 */
#include "runtime/report.h"

#include <cstdio>
#include <string_view>

#include "runtime/error.h"
#include "runtime/messages.h"

namespace varnhold {

namespace {

// Padded with blanks to eight characters, which the report prints as they are.
constexpr std::string_view kModuleName = "ZEMRO   ";

void WriteText(Console& console, std::string_view text) {
  console.WriteDirect(
      {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace

void WriteMessage(Console& console, uint16_t number) {
  // Error 6 becomes 0x1006, while codes from 0x100 up are already message numbers.
  if (number < 0x100) number = static_cast<uint16_t>(number + message::kNumberedErrorBase);
  std::optional<std::string_view> text = MessageText(number);
  // The dereference below relies on this fallback record being in the table; error 1, for example,
  // ends up here.
  if (!text) text = MessageText(message::kUnprintableError);
  WriteText(console, *text);
}

void WriteLineBreak(Console& console) {
  console.WriteDirect(13);
  console.WriteDirect(10);
}

void ReportError(Console& console, RunState& run, uint16_t code) {
  run.CurrentError = code;
  WriteLineBreak(console);
  WriteMessage(console, code);
  // Start-up failures get their text alone, without module or address.
  if (code < error::kFirstStartUpFailure) {
    if (code < message::kNoLineNumberIn) WriteMessage(console, message::kIn);
    WriteMessage(console, message::kModule);
    WriteText(console, kModuleName);
    WriteMessage(console, message::kAtAddress);
    // Exactly enough for two four-digit hex values, the colon and the terminating null, as in
    // "0DE4:02EC".
    char place[10];
    std::snprintf(place, sizeof place, "%04X:%04X", kLedgerSegment,
                  run.StatementOffset);
    WriteText(console, place);
  }
  WriteLineBreak(console);
}

void ReportBreak(Console& console, RunState& run) {
  console.Machine().DiscardTypeAhead();
  run.CurrentError = error::kBreak;
  WriteMessage(console, message::kBreak);
}

void KeyWait(Console& console, const RunState& run) {
  if (run.InputRedirected || run.OutputRedirected) return;
  Platform& platform = console.Machine();
  WriteLineBreak(console);
  WriteMessage(console, message::kHitAnyKey);
  platform.Pause();
  // Discarded after the pause and just before the read, so a key pressed earlier cannot end the
  // wait.
  platform.DiscardTypeAhead();
  platform.ReadKey();
  WriteLineBreak(console);
}

}  // namespace varnhold
