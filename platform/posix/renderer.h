// TerminalRenderer: turns the TextScreen into the bytes that bring a
// terminal up to date with it.
//
// A pure object: it holds a shadow of what the terminal shows and, per
// Render(), returns the difference as one buffer for one write(). It never
// touches a file descriptor, so tests feed its bytes into a terminal
// emulator and compare cells.
//
// What it sends, and nothing else:
//   ESC [ ? 7 l / h        auto-wrap off while running / on at release
//   ESC [ ? 25 l / h       cursor hidden while cells are printed / shown
//                          (only where the terminal has civis and cnorm)
//   ESC [ n SP q           cursor shape: 4 underline, 2 block, 0 default
//                          (only where the terminal has Ss)
//   ESC [ H  ESC [ 2 J     home and clear (a whole-screen clear, a repaint)
//   ESC [ r ; c H, ESC [ n C, ESC [ n D    cursor moves
//   ESC [ t ; b r, ESC D, ESC [ r          a window scroll: region, index
//                                          at its bottom row, region reset
//   ESC [ 0 ; ... m        colours of a cell attribute
//   BEL                    the bell
//   glyphs                 code page 437 in the locale's character set
// No scroll region outlives a render, so the terminal is never left with
// one; the alternate screen is never used.
//
// The terminal may be smaller than the screen: only the rows and columns
// that fit are drawn (auto-wrap is off, so nothing spills).
#ifndef VARNHOLD_PLATFORM_POSIX_RENDERER_H_
#define VARNHOLD_PLATFORM_POSIX_RENDERER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/glyphs.h"
#include "platform/posix/screen_writer.h"
#include "platform/posix/terminal_capabilities.h"
#include "platform/text_screen.h"

namespace varnhold {

class TerminalRenderer : public ScreenWriter {
 public:
  TerminalRenderer(int terminal_rows, int terminal_columns, const GlyphSet& glyphs,
                   const TerminalCapabilities& capabilities = {});
  TerminalRenderer(const TerminalRenderer&) = delete;
  TerminalRenderer& operator=(const TerminalRenderer&) = delete;

  // The bytes that show `screen` (taking its scroll and clear records), with
  // a BEL at the end when `bell`. Empty when the terminal is up to date.
  // Until the screen first has something to show, the terminal is left
  // alone (a bell alone is still sent).
  std::string_view Render(TextScreen& screen, bool bell = false) override;

  // The terminal's contents and modes are unknown (it was resized, or the
  // program was stopped and continued): the next Render repaints it all.
  void Invalidate() override;
  // The terminal's size changed; the next Render repaints.
  void Resize(int terminal_rows, int terminal_columns) override;

  // The bytes that give the terminal back after the last Render: auto-wrap
  // on, default colours, the cursor visible. Empty if nothing was ever sent.
  std::string_view Release() override;

  // Something was sent, so the terminal's modes are ours to give back.
  bool Active() const override { return active_; }
  // The scroll region, colours, auto-wrap, and the cursor's shape and
  // visibility where the terminal has them, back to their usual state.
  std::string_view ResetModes() const override { return reset_modes_; }

 private:
  static constexpr int kUnknown = 0;
  enum class Known : uint8_t { kUnknown, kNo, kYes };

  void TakeOver();
  void ClearTerminal();
  void ScrollTerminal(const ScrollRecord& scrolls);
  void DrawDifferences(const TextScreen& screen);
  void PlaceCursor(const TextScreen& screen);
  void MoveTo(int row, int column, const TextScreen& screen);
  void SetAttribute(uint8_t attribute);
  void PutGlyph(uint8_t character);
  size_t GlyphLength(uint8_t character) const;
  void AppendNumber(int value);
  ScreenCell& Shadow(int row, int column) {
    return shadow_[static_cast<size_t>((row - 1) * columns_ + (column - 1))];
  }

  int rows_;
  int columns_;
  GlyphSet glyphs_;
  TerminalCapabilities capabilities_;
  std::string reset_modes_;
  bool active_ = false;
  bool repaint_ = true;  // the shadow does not match the terminal
  bool moved_ = false;   // this render moved the cursor
  std::vector<ScreenCell> shadow_;
  std::string body_;
  std::string out_;
  // The terminal as the bytes sent so far left it.
  int cursor_row_ = kUnknown;
  int cursor_column_ = kUnknown;
  Known cursor_visible_ = Known::kUnknown;
  bool shape_known_ = false;
  CursorShape shape_ = CursorShape::StartUp;
  bool attribute_known_ = false;
  uint8_t attribute_ = 7;
};

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_POSIX_RENDERER_H_
