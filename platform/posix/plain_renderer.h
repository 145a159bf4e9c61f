// PlainRenderer: shows the TextScreen on a terminal that is written to as
// a teletype, for terminals that cannot address the cursor and for the
// echo of what is typed while standard output goes elsewhere.
//
// The row that holds the cursor is the terminal's current line; when the
// cursor leaves it for a later row, the line is finished, the rows passed
// over (those that scrolled out of the window included) go out as lines of
// their own, and the cursor's row becomes the current line. Within the
// current line a change is drawn by stepping back with BS and writing the
// glyphs again; a line that became shorter is blanked at its end. The line
// being edited never reaches the terminal's last column (the cursor would
// wait there to wrap, and BS does not go back across a wrap): a longer one
// shows the part around the cursor, drawn again from the line's start when
// that part moves; a finished line goes out whole and wraps as it will. A
// taken-back echo starts where the transcript's current line ends
// (SetLineStart).
//
// What it sends, and nothing else: glyphs, BS, blanks, CR LF, BEL. No
// escape sequence, no clear, no cursor addressing, no mode change; the
// terminal's own wrapping is left as it was.
//
// The ends of lines come in two kinds:
//   kNewLine   CR LF: the rows stand one per line (the whole screen on a
//              plain terminal; the replies when standard output is a file)
//   kTakeBack  the echo is taken back with BS, blanks and BS, because the
//              program's standard output (a pipe to, say, tee) brings the
//              reply back to the terminal itself: it must not stand twice
#ifndef VARNHOLD_PLATFORM_POSIX_PLAIN_RENDERER_H_
#define VARNHOLD_PLATFORM_POSIX_PLAIN_RENDERER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/glyphs.h"
#include "platform/posix/screen_writer.h"
#include "platform/text_screen.h"

namespace varnhold {

class PlainRenderer : public ScreenWriter {
 public:
  enum class LineEnd : uint8_t { kNewLine, kTakeBack };

  // `terminal_columns`: the terminal's width, 0 when it is not known (the
  // line is then never kept short of the terminal's last column).
  PlainRenderer(const GlyphSet& glyphs, LineEnd line_end, int terminal_columns = 0);
  PlainRenderer(const PlainRenderer&) = delete;
  PlainRenderer& operator=(const PlainRenderer&) = delete;

  std::string_view Render(TextScreen& screen, bool bell) override;
  // The terminal's line may show anything now (after a stop and continue):
  // the current line is drawn again whole from where it began (CR, or BS
  // back over its cells when another program's text stands before it).
  void Invalidate() override;
  // The line being edited is kept within the new width from now on.
  void Resize(int terminal_rows, int terminal_columns) override;
  // kTakeBack: the terminal column (from 0) where the echo's line starts,
  // after the text of the transcript's current line.
  void SetLineStart(size_t column) override;
  std::string_view Release() override;
  // Plain text leaves no mode to give back.
  bool Active() const override { return false; }
  std::string_view ResetModes() const override { return {}; }

 private:
  // Row `index` of the rows scrolled out since the last render followed by
  // the screen's rows; empty for a row that scrolled out unrecorded.
  std::vector<uint8_t> RowText(const TextScreen& screen, size_t index, size_t cursor_cells) const;
  void EndLine();
  void FinishLine(const std::vector<uint8_t>& text);
  void UpdateLine(const std::vector<uint8_t>& text, size_t cursor);
  void UpdateShownPart(const std::vector<uint8_t>& text, size_t cursor);
  void UpdateLimit();
  void BackToLineStart();
  void StepTo(size_t cell);
  void PutCells(const std::vector<uint8_t>& text, size_t from, size_t to);

  GlyphSet glyphs_;
  LineEnd line_end_;
  bool redraw_ = false;        // the line must be drawn again whole
  int current_row_ = 1;        // the screen row on the terminal's line
  std::vector<uint8_t> shown_;  // its cells as the terminal shows them
  size_t cursor_ = 0;          // cells of it before the terminal's cursor
  // The current line's cells from `offset_` on are what the terminal line
  // shows from its column 1: at most `limit_` of them, so that nothing is
  // written in the terminal's last column (the cursor would wait there to
  // wrap, and BS does not go back across a wrap). 0: no limit.
  size_t limit_ = 0;
  size_t offset_ = 0;
  int terminal_columns_ = 0;
  size_t line_start_ = 0;
  TextScreen::ScrolledOut scrolled_;
  std::string out_;
};

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_POSIX_PLAIN_RENDERER_H_
