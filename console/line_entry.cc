#include "console/line_entry.h"

#include "runtime/error.h"

namespace varnhold {

LineEntry::LineEntry(Console& console, Platform& platform, const RunState& run)
    : console_(console), platform_(platform), run_(run) {}

void LineEntry::Beep() { console_.WriteDirect(7); }

void LineEntry::Echo(uint8_t c) {
  if (run_.InputRedirected && run_.OutputRedirected) return;
  console_.PutGlyph(c);
}

// A first, simple editor: characters, Backspace, Enter and the break.
void LineEntry::ReadLine() {
  length_ = 0;
  line_[0] = 0;
  if (console_.Column() > console_.ScreenWidth()) console_.ScreenNewLine();
  for (;;) {
    uint8_t c;
    if (run_.InputRedirected) {
      StandardInputRead read = platform_.ReadStandardInput();
      if (read.status != StandardInputRead::Status::kByte) {
        RaiseStandardInputFailure(read);
      }
      c = read.byte;
      bool follows_cr = after_carriage_return_;
      after_carriage_return_ = c == 13;
      if (c == 10) {
        if (follows_cr) continue;
        c = 13;
      }
    } else {
      console_.Screen().SetCursor(console_.Row(), console_.Column());
      console_.Screen().SetCursorVisible(true);
      PcKey key = platform_.ReadKey();
      console_.Screen().SetCursorVisible(false);
      c = key == kCtrlBreakKey ? 3 : KeyCharacter(key);
      if (c == 0) continue;
    }
    if (c == 13) break;
    if (c == 3) {
      platform_.DiscardTypeAhead();
      BreakEnd();
    }
    if (c == 8 || c == 127) {
      if (length_ > 0) {
        --length_;
        console_.SetPosition(console_.Row(), console_.Column() - 1);
        Echo(' ');
        console_.SetPosition(console_.Row(), console_.Column() - 1);
      }
      continue;
    }
    if (c < 32 || c == 253) continue;
    if (length_ == kLineCapacity) {
      Beep();
      continue;
    }
    line_[length_++] = c;
    Echo(c);
  }
  line_[length_] = 0;
  if (run_.OutputRedirected) platform_.WriteStandardOutput(Line());
}

}  // namespace varnhold
