// ScreenWriter: what the platform asks of a writer that keeps a terminal up
// to date with the TextScreen. Two kinds exist: TerminalRenderer, which
// addresses the cursor and draws the screen in place, and PlainRenderer,
// which writes lines of plain text. Neither touches a file descriptor:
// each returns the bytes to write.
#ifndef VARNHOLD_PLATFORM_POSIX_SCREEN_WRITER_H_
#define VARNHOLD_PLATFORM_POSIX_SCREEN_WRITER_H_

#include <cstddef>
#include <string_view>

#include "platform/text_screen.h"

namespace varnhold {

class ScreenWriter {
 public:
  virtual ~ScreenWriter() = default;

  // The bytes that bring the terminal up to date with `screen` (taking its
  // change records), with a BEL at the end when `bell`.
  virtual std::string_view Render(TextScreen& screen, bool bell) = 0;
  // The terminal's contents and modes are unknown (it was resized, or the
  // program was stopped and continued).
  virtual void Invalidate() = 0;
  // The terminal's size changed.
  virtual void Resize(int terminal_rows, int terminal_columns) = 0;
  // Where the terminal's current line stands, for a writer whose lines
  // follow the program's own output on it (the terminal column from 0).
  virtual void SetLineStart(size_t column) { (void)column; }
  // Whether to ask the terminal where its cursor is after a resize, and
  // its answer (row and column from 1).
  virtual bool WantsCursorReport() const { return false; }
  virtual void CursorReported(int row, int column) {
    (void)row;
    (void)column;
  }
  // The terminal said it is one that rewraps its lines as it narrows but
  // keeps the cursor in its column: a cursor where a terminal that only
  // cuts its lines would leave it is no sign that nothing moved.
  virtual void RewrapsKeepingColumn() {}
  // The bytes that give the terminal back after the last Render.
  virtual std::string_view Release() = 0;
  // Modes were changed that must be given back, also by a signal handler.
  virtual bool Active() const = 0;
  // Bytes that give the terminal back its usual modes whatever a render
  // left, for a signal handler: fixed when the writer is made, so the
  // handler can write them as they are.
  virtual std::string_view ResetModes() const = 0;
};

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_POSIX_SCREEN_WRITER_H_
