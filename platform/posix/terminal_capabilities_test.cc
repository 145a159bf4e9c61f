#include "platform/posix/terminal_capabilities.h"

#include <gtest/gtest.h>

namespace varnhold {
namespace {

// Read from the machine's terminfo database (ncurses-base has these
// entries). vt52 addresses the cursor, but not in the form the renderer
// speaks: it gets plain lines, not wrong bytes.
TEST(TerminalCapabilitiesTest, FromTheTerminfoEntry) {
  struct {
    const char* term;
    bool addressable, cursor_shape, cursor_visibility;
  } cases[] = {
      {nullptr, false, false, false},         {"", false, false, false},
      {"dumb", false, false, false},          {"no-such-terminal", false, false, false},
      {"vt52", false, false, false},          {"vt100", true, false, false},
      {"linux", true, false, true},           {"screen", true, false, true},
      {"xterm-256color", true, true, true},   {"tmux-256color", true, true, true},
  };
  for (const auto& c : cases) {
    const TerminalCapabilities found = TerminalCapabilities::FromTerminfo(c.term, -1);
    const char* name = c.term != nullptr ? c.term : "(unset)";
    EXPECT_EQ(found.addressable, c.addressable) << name;
    EXPECT_EQ(found.cursor_shape, c.cursor_shape) << name;
    EXPECT_EQ(found.cursor_visibility, c.cursor_visibility) << name;
  }
}

// The key strings of an entry: xterm's own (its keypad-transmit forms among
// them), and none for a terminal without an entry.
TEST(TerminalCapabilitiesTest, KeyStringsFromTheEntry) {
  const TerminalCapabilities xterm = TerminalCapabilities::FromTerminfo("xterm-256color", -1);
  const auto has = [&](std::string_view bytes, PcKey key) {
    for (const KeyString& k : xterm.keys) {
      if (k.bytes == bytes && k.key == key) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("\x1bOA", ExtendedKey(scan::kUp)));
  EXPECT_TRUE(has("\x1b[3~", ExtendedKey(scan::kDel)));
  EXPECT_TRUE(has("\x1bOP", ExtendedKey(scan::kF1)));
  EXPECT_TRUE(has("\x1b[24~", ExtendedKey(scan::kF12)));
  for (const KeyString& k : xterm.keys) EXPECT_EQ(k.bytes.front(), '\x1b');
  EXPECT_TRUE(TerminalCapabilities::FromTerminfo("no-such-terminal", -1).keys.empty());
}

}  // namespace
}  // namespace varnhold
