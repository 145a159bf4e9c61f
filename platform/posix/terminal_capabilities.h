// TerminalCapabilities: what the terminal the screen is shown on can do,
// read from its terminfo entry (TERM), not guessed from its name.
//
//   TERM unset, "dumb", an unknown name   -> plain: lines of text only
//   vt100   -> addressable; no cursor shape, no cursor hiding
//   linux   -> addressable, cursor hiding; no cursor shape
//   xterm-256color, tmux-256color         -> all of them
//
//   an entry with khome=\E[50~  -> keys {"\x1b[50~", Home}
//
// Addressable means the entry moves the cursor with the ANSI sequence
// ESC [ row ; column H, which the screen renderer speaks; a terminal that
// addresses the cursor some other way is written to as plain lines.
#ifndef VARNHOLD_PLATFORM_POSIX_TERMINAL_CAPABILITIES_H_
#define VARNHOLD_PLATFORM_POSIX_TERMINAL_CAPABILITIES_H_

#include <string>
#include <vector>

#include "platform/pc_key.h"

namespace varnhold {

// A key as the terminal's own entry says it sends it (kcuu1, khome, kf1 ...):
// the bytes, and the PC key they stand for.
struct KeyString {
  std::string bytes;
  PcKey key = 0;
  friend bool operator==(const KeyString&, const KeyString&) = default;
};

struct TerminalCapabilities {
  bool addressable = true;       // cup, in the ANSI form
  bool cursor_shape = true;      // Ss (DECSCUSR)
  bool cursor_visibility = true;  // civis and cnorm
  // The entry's strings of the editing, cursor and function keys that begin
  // with ESC and are longer than that (also for a terminal that gets plain
  // lines): the keyboard takes them beside the forms it knows by heart.
  std::vector<KeyString> keys;

  // The entry of terminal type `term` (null: none) for the terminal on
  // `fd`. No entry, or no usable cup: nothing but plain lines.
  static TerminalCapabilities FromTerminfo(const char* term, int fd);
  // A terminal that can do nothing but show lines.
  static TerminalCapabilities Plain() { return {false, false, false, {}}; }
};

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_POSIX_TERMINAL_CAPABILITIES_H_
