#include "platform/posix/posix_platform.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace varnhold {

namespace {

class PosixPlatform : public Platform {
 public:
  PosixPlatform()
      : input_is_console_(isatty(0) == 1),
        output_is_console_(isatty(1) == 1),
        screen_(25, 80) {
    signal(SIGPIPE, SIG_IGN);
  }
  ~PosixPlatform() override { FlushStandardOutput(); }

  TextScreen& Screen() override { return screen_; }
  bool ScreenShown() const override { return false; }
  void Bell() override {}
  void ReleaseScreen() override {}

  PcKey ReadKey() override {
    StandardInputRead read = ReadStandardInput();
    return read.status == StandardInputRead::Status::kByte
               ? CharacterKey(read.byte)
               : kCtrlBreakKey;
  }
  bool KeyWaiting() override { return false; }
  void DiscardTypeAhead() override {}
  void Pause() override {}

  bool StandardInputIsConsole() const override { return input_is_console_; }
  bool StandardOutputIsConsole() const override { return output_is_console_; }

  StandardInputRead ReadStandardInput() override {
    if (in_position_ == in_length_) {
      FlushStandardOutput();
      ssize_t n;
      do {
        n = read(0, in_, sizeof in_);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) {
        StandardInputRead end;
        if (n < 0) end.status = StandardInputRead::Status::kFailed;
        return end;
      }
      in_position_ = 0;
      in_length_ = static_cast<size_t>(n);
    }
    StandardInputRead read;
    read.status = StandardInputRead::Status::kByte;
    read.byte = in_[in_position_++];
    return read;
  }

  void WriteStandardOutput(std::span<const uint8_t> bytes) override {
    if (out_length_ + bytes.size() > sizeof out_) FlushStandardOutput();
    if (bytes.size() > sizeof out_) {
      WriteAll(bytes.data(), bytes.size());
      return;
    }
    std::memcpy(out_ + out_length_, bytes.data(), bytes.size());
    out_length_ += bytes.size();
  }

  void FlushStandardOutput() override {
    WriteAll(out_, out_length_);
    out_length_ = 0;
  }

  SystemVersion Version() const override { return {3, 30}; }
  std::vector<std::string> Environment() const override {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
      entries.emplace_back(*entry);
    }
    return entries;
  }
  bool BreakSetting() const override { return break_setting_; }
  void SetBreakSetting(bool on) override { break_setting_ = on; }
  bool HasExtendedHardware() const override {
    return sizeof(long double) > 8;
  }
  size_t TextSpaceRoom() const override { return 64 * 1024; }
  FrameCheck CheckFrame() const override { return {}; }

 private:
  // Failed or short writes are ignored: output goes on.
  static void WriteAll(const uint8_t* data, size_t length) {
    while (length > 0) {
      ssize_t n = write(1, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      data += n;
      length -= static_cast<size_t>(n);
    }
  }

  bool input_is_console_;
  bool output_is_console_;
  bool break_setting_ = true;
  TextScreen screen_;
  uint8_t in_[65536];
  size_t in_position_ = 0;
  size_t in_length_ = 0;
  uint8_t out_[65536];
  size_t out_length_ = 0;
};

}  // namespace

std::unique_ptr<Platform> MakePosixPlatform() {
  return std::make_unique<PosixPlatform>();
}

}  // namespace varnhold
