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
//   ESC [ ? 25 l / h       cursor hidden while a large update is drawn, or
//                          while the screen hides it / shown (only where
//                          the terminal has civis and cnorm)
//   ESC [ n SP q           cursor shape: 4 underline, 2 block, 0 default
//                          (only where the terminal has Ss)
//   ESC [ H  ESC [ 2 J     home and clear (the screen's whole-screen clear)
//   ESC [ 2 K, ESC [ B     a repaint's erase, row by row (what the terminal
//                          showed is not pushed into its history)
//   ESC 7, ESC 8           around the label line's erase at release
//   ESC [ r ; c H, ESC [ n C, ESC [ n D    cursor moves
//   CR LF, LF, ESC [ J     a scroll of the whole terminal: line feeds on
//                          its bottom row, new lines written as they come in,
//                          the rows below the window erased
//   ESC [ 0 ; ... m        colours of a cell attribute
//   BEL                    the bell
//   glyphs                 code page 437 in the locale's character set
// The alternate screen and scroll regions are never used.
//
// Every row that leaves the top of the window reaches the terminal's
// history, in order: the window's scrolls go out as scrolls of the whole
// terminal (only those reach the history of every terminal, multiplexers
// included), with each row that scrolled through since the last render
// written on the way, all in the one write. The rows below the window (the
// screen's last row, and any rows the terminal has beyond the screen) ride
// along and are drawn again afterwards: a row or two, not a repaint.
//
// The terminal may be smaller than the screen. It then shows a viewport
// that always holds the cursor: the rows that end at the cursor's row (the
// top rows while it is near the top), and, when it is narrower than the
// screen, a band of columns that moves in steps of half its width. Moving
// the viewport down is a scroll like the window's; anything else repaints.
// The screen memory keeps everything, so a larger terminal shows it all
// again. Below kMinRows x kMinColumns one line asks for a larger terminal.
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
  // The smallest terminal the screen is shown on.
  static constexpr int kMinRows = 5;
  static constexpr int kMinColumns = 20;
  // The largest size kept: a terminal may report any size up to 65535 x
  // 65535, and rows or columns past these are never drawn on. Only the part
  // a screen can fill is mirrored in the shadow.
  static constexpr int kMaxRows = 1024;
  static constexpr int kMaxColumns = 1024;

  // The terminal's whole size, how glyphs are written, and which optional
  // sequences the terminal takes.
  TerminalRenderer(int terminal_rows, int terminal_columns,
                   const GlyphSet& glyphs,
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
  // The terminal's size changed (its whole size); the next Render repaints.
  void Resize(int terminal_rows, int terminal_columns) override;
  // After a resize the terminal's cursor is on this row: a terminal that
  // pulls lines back from its history as it grows (or pushes them there as
  // it shrinks) moved what it shows by as many rows as the cursor moved,
  // and the repaint keeps those lines in its history once each. A terminal
  // that rewraps its lines as it narrows (and pushes the rows that no
  // longer fit into its history) says so by leaving the cursor where the
  // rewrap of the rows it showed puts it; where a terminal that only cuts
  // its lines would leave it in the same place, no line is taken for gone.
  void CursorReported(int row, int column) override;
  bool WantsCursorReport() const override { return resize_.pending && resize_.cursor_row != kUnknown; }
  void RewrapsKeepingColumn() override { rewraps_keeping_column_ = true; }

  // The bytes that give the terminal back after the last Render: the label
  // line erased, auto-wrap on, default colours, the cursor visible. Empty if
  // nothing was ever sent.
  std::string_view Release() override;

  // Something was sent, so the terminal's modes are ours to give back.
  bool Active() const override { return active_; }
  // The scroll region, colours, auto-wrap, and the cursor's shape and
  // visibility where the terminal has them, back to their usual state.
  std::string_view ResetModes() const override { return reset_modes_; }

 private:
  static constexpr int kUnknown = 0;
  enum class Known : uint8_t { kUnknown, kNo, kYes };

  // The part of the screen the terminal shows: screen rows top.. and
  // columns left.., `rows` x `columns` of them; the first `flow` rows are
  // window rows (they scroll), the rest is below the window.
  struct View {
    int top = 1;
    int left = 1;
    int rows = 0;
    int columns = 0;
    int flow = 0;
    bool too_small = false;
    friend bool operator==(const View&, const View&) = default;
  };

  // The viewport for the screen's cursor, its top no higher than
  // `base_top` unless the cursor is.
  View ViewFor(const TextScreen& screen, int base_top) const;
  void PushThrough(const TextScreen& screen, long first, long count, long window_scrolls);
  void TakeOver();
  void ClearTerminal();
  void EraseTerminal();
  void ShowTooSmall();
  void ScrollTerminal(const TextScreen& screen, int window_scrolls, int shift,
                      const View& view);
  void WriteLine(const ScreenCell* cells, int count);
  void DrawRow(int row, const ScreenCell* cells, int count);
  void DrawDifferences(const TextScreen& screen);
  void PlaceCursor(const TextScreen& screen);
  // Terminal row and column; `cells`: what the terminal row is to show from
  // its column 1 (the cursor may step over them), or nullptr.
  void MoveTo(int row, int column, const ScreenCell* cells);
  const ScreenCell* ShownRow(const TextScreen& screen, int row) const {
    return &screen.At(view_.top + row - 1, view_.left);
  }
  void SetAttribute(uint8_t attribute);
  void PutGlyph(uint8_t character);
  size_t GlyphLength(uint8_t character) const;
  void AppendNumber(int value);
  // Sizes the shadow for `screen`: the terminal's rows and columns, as far
  // as the screen reaches.
  void FitShadow(const TextScreen& screen);
  ScreenCell& Shadow(int row, int column) {
    return shadow_[static_cast<size_t>(row - 1) * static_cast<size_t>(shadow_columns_) +
                   static_cast<size_t>(column - 1)];
  }

  int rows_;     // the terminal's
  int columns_;
  GlyphSet glyphs_;
  TerminalCapabilities capabilities_;
  std::string reset_modes_;
  bool active_ = false;
  bool repaint_ = true;  // the shadow does not match the terminal
  bool too_small_shown_ = false;
  View view_;
  // What the terminal showed when it was resized, until the next render.
  struct PendingResize {
    bool pending = false;
    int top = kUnknown;          // the viewport's top then
    int rows = 0;                // the terminal's rows then
    int cursor_row = kUnknown;   // the terminal's cursor then
    int cursor_column = kUnknown;
    int reported_cursor_row = kUnknown;  // where the terminal says it is now
    // A terminal that rewraps its lines as it narrows (and pushes the rows
    // it no longer has room for into its history) puts the cursor here:
    // the rows it showed, cut at the new width, each line's rows in turn,
    // the bottom rows of all that on the terminal.
    bool rewrap = false;            // the guess below was made
    bool rewrapped = false;         // the terminal's cursor says it did so
    int rewrap_cursor_row = kUnknown;
    int rewrap_first_column = kUnknown;  // the cursor's column, one of these
    int rewrap_last_column = kUnknown;
    int rewrap_lines = 0;   // the shown rows whose start went into the history
    int rewrap_rest = 0;    // the rows of the last of them still on the terminal
  };
  // Guesses how a terminal that rewraps shows the shadow at `columns`.
  void GuessRewrap(int columns);
  PendingResize resize_;
  bool rewraps_keeping_column_ = false;  // so a tie means a rewrap
  // What the terminal shows, shadow_rows_ x shadow_columns_ from its top
  // left (terminal coordinates): no view reaches further.
  std::vector<ScreenCell> shadow_;
  int shadow_rows_ = 0;
  int shadow_columns_ = 0;
  // The rows that left the screen's top since the last render.
  TextScreen::ScrolledOut scrolled_;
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
