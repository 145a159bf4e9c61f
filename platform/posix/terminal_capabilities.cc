#include "platform/posix/terminal_capabilities.h"

#if VARNHOLD_HAVE_TERMINFO
#include <curses.h>
#include <term.h>
#endif

#include <cstddef>
#include <new>
#include <string_view>

namespace varnhold {

#if VARNHOLD_HAVE_TERMINFO

namespace {

// More than the terminfo library takes to read an entry and look up its
// capabilities.
constexpr size_t kLibraryRoom = 256 * 1024;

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
  // The library does not check every allocation it makes while it reads an
  // entry and looks names up in it (a failed one is a crash later): the
  // room it needs is asked for first and given back just before, so that a
  // machine without it is out of memory here, as std::bad_alloc, and not
  // inside the library.
  void* volatile room = ::operator new(kLibraryRoom);
  ::operator delete(room);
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
