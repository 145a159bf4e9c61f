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
#include <cstring>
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

// The standard input buffer: the bytes a read brought that no reader has
// taken yet. The platform owns it (and its storage) and hands it out by
// reference; whoever reads standard input holds it.
//
// Read, AtHand and Take are plain inline calls on two pointers while bytes
// are at hand: a redirected run looks and takes once per reply. Reading
// more is the platform's own (Receive).
//
//   a read brings "67.09\r\n5\r": Read() -> '6', AtHand() -> "7.09\r\n5\r"
//   Take(5); AtHand() -> "\n5\r"; Read() -> '\n'
//
// A platform that must see every byte as it is given (one that draws the
// screen before it gives the next byte) keeps nothing at hand.
class InputBuffer {
 public:
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;

  // The next byte: the first at hand, else the first of what a read brings,
  // the rest of it then at hand; or the end of the input, or a failed read.
  // Standard output is flushed and the screen shown before a read that may
  // block.
  StandardInputRead Read() {
    if (next_ == end_) return Receive();
    StandardInputRead read;
    read.status = StandardInputRead::Status::kByte;
    read.byte = *next_++;
    return read;
  }
  // What Read would give next, without a read; empty when the next byte
  // needs one. Valid until the next Take or Read.
  std::span<const uint8_t> AtHand() const { return {next_, end_}; }
  // Passes over the first `count` bytes at hand, as `count` calls of Read
  // would. REQUIRES: count <= AtHand().size().
  void Take(size_t count) { next_ += count; }

 protected:
  InputBuffer() = default;
  ~InputBuffer() = default;
  // `bytes`, which the platform owns, are at hand now, in place of what was.
  void Hold(std::span<const uint8_t> bytes) {
    next_ = bytes.data();
    end_ = bytes.data() + bytes.size();
  }
  // With nothing at hand: reads more, gives the first byte of it and holds
  // the rest (or gives the end, or the failure).
  virtual StandardInputRead Receive() = 0;

 private:
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
};

// The standard output buffer: bytes put into it go out in order, when it is
// flushed or has no room for more. The platform owns it (and its storage)
// and hands it out by reference; whoever writes output holds it.
//
// Room and Commit are plain inline calls on two pointers: a redirected run
// puts several short runs per line, each then a bounds check, a copy and an
// addition. Sending is the platform's own (Send).
//
//   Room() -> 16 bytes; put "ab" at its front; Commit(2) -> Held() "ab"
//   Write("cd") -> Held() "abcd";  Flush() -> sent "abcd", Held() empty
class OutputBuffer {
 public:
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // The free part at the end of the buffer: bytes put at its front and
  // handed over with Commit(n) go out exactly as Write of those n bytes
  // would send them. Empty when the buffer is full, or has no storage.
  std::span<uint8_t> Room() const { return {next_, end_}; }
  // REQUIRES: count <= Room().size().
  void Commit(size_t count) { next_ += count; }
  // Bytes of any length: into the room when they fit; else the buffer is
  // flushed first, and what is more than the whole buffer holds is sent
  // straight on.
  void Write(std::span<const uint8_t> bytes) {
    if (bytes.size() <= static_cast<size_t>(end_ - next_)) [[likely]] {
      if (!bytes.empty()) std::memcpy(next_, bytes.data(), bytes.size());
      next_ += bytes.size();
      return;
    }
    WritePastRoom(bytes);
  }
  // Sends every byte held. How a send that fails ends is the platform's to
  // say (Platform::StandardOutput).
  void Flush();
  // The bytes held and not yet sent.
  std::span<const uint8_t> Held() const { return {start_, next_}; }

 protected:
  OutputBuffer() = default;
  ~OutputBuffer() = default;
  // The storage the buffer fills, owned by the platform; what the buffer
  // held before is flushed first.
  void UseStorage(std::span<uint8_t> storage);
  // Sends `bytes` on after everything sent before: the held bytes (Flush),
  // or a piece larger than the whole buffer (Write). It may flush again
  // (to end the process, say); the held bytes are given up only after it.
  virtual void Send(std::span<const uint8_t> bytes) = 0;

 private:
  void WritePastRoom(std::span<const uint8_t> bytes);

  uint8_t* start_ = nullptr;
  uint8_t* next_ = nullptr;  // the end of the bytes held; the room's start
  uint8_t* end_ = nullptr;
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
  // The standard input buffer, the platform's for as long as it lives: the
  // readers hold it, and a reader of many bytes looks at the bytes at hand
  // and takes those it used, with no call per byte or per reply.
  virtual InputBuffer& StandardInput() = 0;
  // The standard output buffer, the platform's for as long as it lives:
  // the callers hold it and put their bytes into it. A short write goes on
  // with the rest and a descriptor that cannot take bytes yet is waited
  // for: no byte is dropped. A send that fails for good ends the process
  // from inside the platform, the terminal given back first: by SIGPIPE
  // when the reader of a pipe went away, else with a line on standard
  // error and exit status 1. The buffer's call does not come back then.
  virtual OutputBuffer& StandardOutput() = 0;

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
};

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_PLATFORM_H_
