// Platform: the one seam between the program and the machine.
//
// It stands where the PC firmware and the DOS services stood: the text screen,
// the keyboard, the standard handles, the system version, the environment,
// the BREAK setting and the floating-point unit. Everything above platform/
// sees the machine only through this interface, so every behaviour can be
// driven and inspected through the in-memory FakePlatform; PosixPlatform
// (platform/posix) maps it onto a real terminal and process.
#ifndef VARNHOLD_PLATFORM_PLATFORM_H_
#define VARNHOLD_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_key.h"
#include "platform/text_screen.h"

namespace varnhold {

struct SystemVersion {
  uint8_t major = 0;
  uint8_t minor = 0;
};

// How a failing device presents itself, in the terms of the device-failure
// table of the error report. The POSIX side maps errno values onto these.
enum class DeviceFailure : uint8_t {
  kSharingViolation,
  kWriteProtected,
  kUnitNotPresent,
  kOutOfPaper,
  kWriteFault,
  kNotReady,
  kUnknownMedium,
  kOther,
};

struct StandardInputRead {
  enum class Status : uint8_t { kByte, kEnd, kFailed };
  Status status = Status::kEnd;
  uint8_t byte = 0;
  DeviceFailure failure = DeviceFailure::kOther;  // when kFailed
  bool failed_unit_is_disk = false;               // when kFailed
};

// Faults of the process frame that a real POSIX process never meets but that
// the start-up must handle; the fake can report them.
struct FrameCheck {
  bool stack_fits = true;
  bool floating_point_starts = true;
  bool divide_error_during_start_up = false;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- text screen ---------------------------------------------------------
  // The screen memory. Its geometry is fixed when the platform is made.
  virtual TextScreen& Screen() = 0;
  // Whether a terminal shows the screen at all (false: cells go nowhere).
  virtual bool ScreenShown() const = 0;
  // Sound the terminal bell (in order with the screen output).
  virtual void Bell() = 0;
  // Give the terminal back as it was found: the last screen state is shown
  // (with the cursor where the screen's cursor is), then every mode the
  // program changed is restored. Called once by termination.
  virtual void ReleaseScreen() = 0;

  // --- keyboard (only when standard input is the console) -----------------
  // Blocks until a key is typed; shows the screen first.
  virtual PcKey ReadKey() = 0;
  // A key is waiting: decoded and buffered, or bytes ready at the terminal.
  virtual bool KeyWaiting() = 0;
  // Drop every key typed so far.
  virtual void DiscardTypeAhead() = 0;
  // A short fixed pause (the key wait's countdown before discarding keys).
  virtual void Pause() = 0;

  // --- standard handles ----------------------------------------------------
  virtual bool StandardInputIsConsole() const = 0;
  virtual bool StandardOutputIsConsole() const = 0;
  // Next byte of standard input. Flushes standard output and shows the
  // screen before any read that may block.
  virtual StandardInputRead ReadStandardInput() = 0;
  // The bytes ReadStandardInput would give next without reading: those
  // already read ahead. Empty when the next byte needs a read (or there is
  // none). TakeStandardInput(n) passes over the first n of them, as n calls
  // of ReadStandardInput would. A reader of many bytes takes them so without
  // a call per byte. REQUIRES (take): n is at most the size of the bytes
  // last given, and nothing else was called on the platform since.
  //
  // Like the output room, both are plain inline calls on two pointers the
  // platform keeps in `at_hand_`: a redirected run asks and takes once per
  // reply.
  std::span<const uint8_t> StandardInputAtHand() {
    if (at_hand_.watched) [[unlikely]] WatchInputAtHand();
    return {at_hand_.next, at_hand_.end};
  }
  void TakeStandardInput(size_t count) {
    if (at_hand_.watched) [[unlikely]] WatchTake(count);
    at_hand_.next += count;
  }
  // Buffered. A short write goes on with the rest and a descriptor that
  // cannot take bytes yet is waited for: no byte is dropped. A write that
  // fails for good ends the process from inside the platform, the terminal
  // given back first: by SIGPIPE when the reader of a pipe went away, else
  // with a line on standard error and exit status 1. Neither call comes
  // back then.
  virtual void WriteStandardOutput(std::span<const uint8_t> bytes) = 0;
  virtual void FlushStandardOutput() = 0;
  // Room at the end of the platform's own standard output buffer, for a
  // writer of many short runs to fill without a write call per run; empty
  // when the platform lends none or the buffer is full. Bytes put at the
  // front of the room and then handed over with CommitStandardOutput(n) go
  // out exactly as WriteStandardOutput of those n bytes would send them.
  // Any other call on the platform may move or shrink the room: ask again
  // after one. REQUIRES (commit): n is at most the size of the room last
  // given, and nothing else was called on the platform since.
  //
  // Both are plain inline calls on two pointers the platform keeps in
  // `room_`, not virtual ones: a redirected run makes several puts per
  // line, and each is then a bounds check, a copy and an addition.
  std::span<uint8_t> StandardOutputRoom() const { return {room_.next, room_.end}; }
  void CommitStandardOutput(size_t count) {
    room_.next += count;
    if (room_.watched) [[unlikely]] WatchCommit(count);
  }

  // --- process services ----------------------------------------------------
  virtual SystemVersion Version() const = 0;
  // The value of the first environment entry "NAME=value" whose name is
  // exactly `name`; none when there is no such entry. Nothing is copied:
  // the view stays valid as long as the platform.
  virtual std::optional<std::string_view> EnvironmentValue(std::string_view name) const = 0;
  // The BREAK setting: on means the system interrupts the program on Ctrl-C.
  virtual bool BreakSetting() const = 0;
  virtual void SetBreakSetting(bool on) = 0;
  // The 80-bit extended format exists in hardware.
  virtual bool HasExtendedHardware() const = 0;
  // Bytes of memory the text space may take; 0: no room at all.
  virtual size_t TextSpaceRoom() const = 0;
  virtual FrameCheck CheckFrame() const = 0;
  // Ends the process with `exit_code`, the last step of termination: what
  // standard output still holds is written and the terminal is given back
  // first. A real process does not come back from it; the in-memory
  // platform records the code and returns.
  virtual void EndProcess(int exit_code) = 0;

 protected:
  // The part of the platform's standard output buffer it lends: from
  // `next` (where the next byte goes) to `end`. The platform sets both and
  // reads `next` back as the end of what its buffer holds; a platform that
  // lends nothing leaves both null.
  struct OutputRoom {
    uint8_t* next = nullptr;
    uint8_t* end = nullptr;
    // Set by a platform that must see each commit as it is made (the
    // in-memory one, which records the bytes at once): WatchCommit is then
    // called after `next` has moved on over them.
    bool watched = false;
  };
  virtual void WatchCommit(size_t count) { (void)count; }
  OutputRoom room_;

  // The bytes of standard input read ahead and not yet taken: from `next`
  // (the next byte ReadStandardInput would give) to `end`. A platform that
  // reads nothing ahead leaves both null.
  struct InputAtHand {
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;
    // Set by a platform that must act when the bytes are asked for or
    // taken: WatchInputAtHand is called before `next` and `end` are read
    // (it may set them), WatchTake(n) before `next` moves on by n (it may
    // refuse by throwing).
    bool watched = false;
  };
  virtual void WatchInputAtHand() {}
  virtual void WatchTake(size_t count) { (void)count; }
  InputAtHand at_hand_;
};

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_PLATFORM_H_
