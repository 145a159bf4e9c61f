#include "platform/posix/terminal_capabilities.h"

#if VARNHOLD_HAVE_TERMINFO
#include <curses.h>
#include <term.h>
#endif

#include <string_view>

namespace varnhold {

#if VARNHOLD_HAVE_TERMINFO

namespace {

// tigetstr's answer for a capability the entry has, as a view; empty when
// it is absent or cancelled.
std::string_view Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

}  // namespace

TerminalCapabilities TerminalCapabilities::FromTerminfo(const char* term, int fd) {
  if (term == nullptr || *term == '\0') return Plain();
  int error = 0;
  // The entry only: nothing is written to the terminal, and the terminal's
  // modes are not touched.
  if (setupterm(term, fd, &error) != OK) return Plain();
  TerminalCapabilities capabilities;
  capabilities.addressable = Capability("cup").starts_with("\x1b[");
  capabilities.cursor_shape = !Capability("Ss").empty();
  capabilities.cursor_visibility = !Capability("civis").empty() && !Capability("cnorm").empty();
  del_curterm(cur_term);
  cur_term = nullptr;
  if (!capabilities.addressable) return Plain();
  return capabilities;
}

#else

// Without the terminfo library nothing is known of any terminal.
TerminalCapabilities TerminalCapabilities::FromTerminfo(const char*, int) { return Plain(); }

#endif

}  // namespace varnhold
