// FakePlatform: the in-memory machine that tests script.
//
// Keys, standard input bytes, the environment, the system version and the
// frame faults are set up front, and how large its standard output buffer
// is (small, so that tests reach the edge of its room); the screen cells,
// standard output bytes, bells and the BREAK setting are read back
// afterwards. Nothing blocks: a read past the scripted keys
// throws KeysExhausted, so a test that expects more keys than it gave fails
// instead of hanging.
#ifndef VARNHOLD_PLATFORM_FAKE_PLATFORM_H_
#define VARNHOLD_PLATFORM_FAKE_PLATFORM_H_

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace varnhold {

class FakePlatform : public Platform {
 public:
  struct KeysExhausted {};

  explicit FakePlatform(int rows = 25, int width = 80);

  // --- script ---
  bool screen_shown = true;
  bool input_is_console = true;
  bool output_is_console = true;
  std::deque<PcKey> keys;        // typed before the program looks
  std::deque<PcKey> later_keys;  // typed after type-ahead was discarded
  std::string input;             // standard input bytes
  // The sizes of the reads that bring standard input in, as a pipe or a
  // terminal gives it in pieces: only the bytes of the reads made so far are
  // at hand, and a byte past them makes the next read. Past the last size
  // given, one read brings the rest. Empty: the first read brings the whole
  // input, as from a file. A read copies its bytes into the platform's own
  // buffer, so `input` may grow between reads, as a pipe fills.
  std::vector<size_t> input_reads;
  std::optional<StandardInputRead> input_failure;  // instead of the end
  SystemVersion version{6, 22};
  // The entries, "NAME=value", in order.
  std::vector<std::string> environment;
  bool break_setting = true;
  bool extended_hardware = true;
  size_t text_space_room = 64 * 1024;
  FrameCheck frame;
  // The size of the standard output buffer: 32 bytes unless set (at most
  // kLentOutputSize; 0 gives no room, so every write is sent at once). What
  // it held is sent first.
  void SetLentOutputSize(size_t size);
  static constexpr size_t kLentOutputSize = 256;

  // --- results ---
  // Standard output: the bytes sent, then those the buffer still holds.
  std::string Output() const;
  // Forgets every byte of standard output, sent or held.
  void ClearOutput();
  // The sends of standard output so far (flushes that found bytes held,
  // and pieces larger than the buffer).
  int output_sends = 0;
  int bells = 0;
  int pauses = 0;
  int discards = 0;
  bool released = false;
  std::optional<int> exit_code;  // set by EndProcess
  // The process-level calls in order: "pause", "discard", "key",
  // "break on", "break off", "release".
  std::vector<std::string> trace;

  void TypeText(std::string_view text);  // character keys

  TextScreen& Screen() override { return screen_; }
  const TextScreen& Screen() const { return screen_; }
  bool ScreenShown() const override { return screen_shown; }
  void Bell() override { ++bells; }
  void ReleaseScreen() override {
    released = true;
    trace.emplace_back("release");
  }

  PcKey ReadKey() override;
  bool KeyWaiting() override { return !keys.empty(); }
  void DiscardTypeAhead() override;
  void Pause() override {
    ++pauses;
    trace.emplace_back("pause");
  }

  bool StandardInputIsConsole() const override { return input_is_console; }
  bool StandardOutputIsConsole() const override { return output_is_console; }
  InputBuffer& StandardInput() override { return input_buffer_; }
  // The reads made so far (each at least one byte).
  size_t input_reads_made = 0;
  OutputBuffer& StandardOutput() override { return output_; }

  SystemVersion Version() const override { return version; }
  std::optional<std::string_view> EnvironmentValue(std::string_view name) const override;
  bool BreakSetting() const override { return break_setting; }
  void SetBreakSetting(bool on) override {
    break_setting = on;
    trace.emplace_back(on ? "break on" : "break off");
  }
  bool HasExtendedHardware() const override { return extended_hardware; }
  size_t TextSpaceRoom() const override { return text_space_room; }
  FrameCheck CheckFrame() const override { return frame; }
  void EndProcess(int code) override { exit_code = code; }

  // Row `row` of the screen as text (characters only), trailing blanks kept.
  std::string Row(int row) const;

 protected:
  // A read of standard input, when the buffer has nothing at hand: the
  // next byte, the rest of the read held. Virtual, like ReadKey, for a
  // test's platform that looks at the machine at every read.
  virtual StandardInputRead ReceiveInput();

 private:
  TextScreen screen_;
  // The bytes of the last read, where `input` stood at `read_start_`; the
  // buffer holds those not yet taken, so how far it has come is where the
  // next byte of `input` is.
  std::string read_bytes_;
  size_t read_start_ = 0;
  class Input final : public InputBuffer {
   public:
    explicit Input(FakePlatform& platform) : platform_(platform) {}
    using InputBuffer::Hold;

   private:
    StandardInputRead Receive() override { return platform_.ReceiveInput(); }
    FakePlatform& platform_;
  };
  Input input_buffer_{*this};
  size_t InputPosition() const;
  // Sends into `sent`.
  class Buffer final : public OutputBuffer {
   public:
    explicit Buffer(FakePlatform& platform) : platform_(platform) {}
    using OutputBuffer::UseStorage;

   private:
    void Send(std::span<const uint8_t> bytes) override;
    FakePlatform& platform_;
  };
  std::string sent_;
  std::array<uint8_t, kLentOutputSize> storage_{};
  Buffer output_{*this};
};

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_FAKE_PLATFORM_H_
