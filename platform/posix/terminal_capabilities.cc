#include "platform/posix/terminal_capabilities.h"

#if VARNHOLD_HAVE_TERMINFO
#include <curses.h>
#include <term.h>
#if defined(VARNHOLD_TERMINFO_SONAME)
#include <dlfcn.h>
#endif
#endif

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace varnhold {

#if VARNHOLD_HAVE_TERMINFO

namespace {

// More than the terminfo library takes to read an entry and look up its
// capabilities, and, where it is loaded when first needed, to be loaded.
#if defined(VARNHOLD_TERMINFO_SONAME)
constexpr size_t kLibraryRoom = 512 * 1024;
#else
constexpr size_t kLibraryRoom = 256 * 1024;
#endif

// The four calls made of the terminfo library.
struct Terminfo {
  decltype(&::setupterm) setupterm = nullptr;
  decltype(&::tigetstr) tigetstr = nullptr;
  decltype(&::set_curterm) set_curterm = nullptr;
  decltype(&::del_curterm) del_curterm = nullptr;
};

#if defined(VARNHOLD_TERMINFO_SONAME)

// The shared library is loaded the first time a terminal's entry is read,
// not with the program: a redirected run, most runs, never needs it, and
// loading and binding it would cost such a run a sixth of its time. A
// machine without the library gets plain lines.
template <class Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const Terminfo& Library() {
  static const Terminfo library = [] {
    Terminfo found;
    void* handle = dlopen(VARNHOLD_TERMINFO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return found;
    if (!Find(handle, "setupterm", found.setupterm) || !Find(handle, "tigetstr", found.tigetstr) ||
        !Find(handle, "set_curterm", found.set_curterm) ||
        !Find(handle, "del_curterm", found.del_curterm)) {
      dlclose(handle);
      return Terminfo{};
    }
    return found;
  }();
  return library;
}

#else

// Linked into the program: the static library, or the shared one where the
// build could not read its soname.
const Terminfo& Library() {
  static constexpr Terminfo library{&::setupterm, &::tigetstr, &::set_curterm, &::del_curterm};
  return library;
}

#endif

// The keys an entry names, with the PC key each stands for.
struct NamedKey {
  const char* name;
  PcKey key;
};
constexpr NamedKey kKeyCapabilities[] = {
    {"kcuu1", ExtendedKey(scan::kUp)},     {"kcud1", ExtendedKey(scan::kDown)},
    {"kcuf1", ExtendedKey(scan::kRight)},  {"kcub1", ExtendedKey(scan::kLeft)},
    {"khome", ExtendedKey(scan::kHome)},   {"kend", ExtendedKey(scan::kEnd)},
    {"kich1", ExtendedKey(scan::kIns)},    {"kdch1", ExtendedKey(scan::kDel)},
    {"kpp", ExtendedKey(scan::kPgUp)},     {"knp", ExtendedKey(scan::kPgDn)},
    {"kcbt", ExtendedKey(scan::kShiftTab)}, {"kf1", ExtendedKey(scan::kF1)},
    {"kf2", ExtendedKey(scan::kF1 + 1)},   {"kf3", ExtendedKey(scan::kF1 + 2)},
    {"kf4", ExtendedKey(scan::kF1 + 3)},   {"kf5", ExtendedKey(scan::kF1 + 4)},
    {"kf6", ExtendedKey(scan::kF1 + 5)},   {"kf7", ExtendedKey(scan::kF1 + 6)},
    {"kf8", ExtendedKey(scan::kF1 + 7)},   {"kf9", ExtendedKey(scan::kF1 + 8)},
    {"kf10", ExtendedKey(scan::kF1 + 9)},  {"kf11", ExtendedKey(scan::kF11)},
    {"kf12", ExtendedKey(scan::kF12)},
};

// tigetstr's answer for a capability the entry has, as a view; empty when
// it is absent or cancelled.
std::string_view Capability(const Terminfo& library, const char* name) {
  char* value = library.tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

}  // namespace

TerminalCapabilities TerminalCapabilities::FromTerminfo(const char* term, int fd) {
  if (term == nullptr || *term == '\0') return Plain();
  int error = 0;
  // The library does not check every allocation it makes while it reads an
  // entry and looks names up in it (a failed one is a crash later), and a
  // load that fails for want of memory would pass for a machine without
  // the library: the room it needs is asked for first and given back just
  // before, so that a machine without it is out of memory here, as
  // std::bad_alloc, and not inside the library.
  void* volatile room = ::operator new(kLibraryRoom);
  ::operator delete(room);
  const Terminfo& library = Library();
  if (library.setupterm == nullptr) return Plain();
  // The entry only: nothing is written to the terminal, and the terminal's
  // modes are not touched.
  if (library.setupterm(term, fd, &error) != OK) return Plain();
  TerminalCapabilities capabilities;
  capabilities.addressable = Capability(library, "cup").starts_with("\x1b[");
  capabilities.cursor_shape = !Capability(library, "Ss").empty();
  capabilities.cursor_visibility =
      !Capability(library, "civis").empty() && !Capability(library, "cnorm").empty();
  for (const NamedKey& named : kKeyCapabilities) {
    const std::string_view bytes = Capability(library, named.name);
    if (bytes.size() >= 2 && bytes.front() == '\x1b') {
      capabilities.keys.push_back({std::string(bytes), named.key});
    }
  }
  library.del_curterm(library.set_curterm(nullptr));
  if (!capabilities.addressable) {
    TerminalCapabilities plain = Plain();
    plain.keys = std::move(capabilities.keys);
    return plain;
  }
  return capabilities;
}

#else

// Without the terminfo library nothing is known of any terminal.
TerminalCapabilities TerminalCapabilities::FromTerminfo(const char*, int) { return Plain(); }

#endif

}  // namespace varnhold
