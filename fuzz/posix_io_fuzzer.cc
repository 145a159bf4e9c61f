// Fuzz target for the POSIX platform's own read and write loops on
// redirected standard input and output, run on a scripted system
// (platform/posix/system_calls_probe.h) that cuts reads short at sizes the
// fuzzer chooses and puts EINTR, EAGAIN, read failures, ends of input,
// short writes and failing writes between the bytes.
//
// Two modes:
//   - the whole program (the ledger) on the platform: its output and its
//     end must be those of the same replies read at once and written whole
//     (an independent model, the in-memory platform, where the input has
//     no failure or early end in it; else the platform with no fault but
//     those). A write that fails for good ends the run early: the output
//     is then a prefix of the other run's, and the end is SIGPIPE for
//     EPIPE, else status 1 with its line on standard error;
//   - the platform's calls driven directly in an order the fuzzer chooses
//     (reading and taking from the standard input buffer, the output
//     buffer's Write of small and of oversized pieces, its room with
//     Commit, Flush): every byte of input
//     arrives once, in order, with each failure and end where it was put,
//     and standard output receives exactly the bytes handed over, in order,
//     by every flush.
// In both, no read or write after EAGAIN may come before a wait in poll().
//
// Input: byte 0 the mode (bit 0: the whole program; bits 1 and 2: no wait
// in poll() interrupted, or every second, third or fifth one, by EINTR),
// byte 1 the count F of fault bytes that follow; each fault byte, taken in
// turn and round again, shapes one read or one write (see ReadScript and
// WriteScript). The direct mode then has a count O and O operation bytes.
// The rest is the input. With F = 0 the input comes in one read and every
// write is whole.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/fake_platform.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/read_failure.h"
#include "platform/posix/system_calls_probe.h"
#include "program/startup.h"

namespace {

using varnhold::Platform;
using varnhold::ScriptedSystem;
using varnhold::StandardInputRead;
using Read = ScriptedSystem::Read;
using Write = ScriptedSystem::Write;
using Ended = ScriptedSystem::Ended;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "posix io fuzzer: %s\n", what);
  std::abort();
}

// The fault bytes, taken in turn and round again.
class Faults {
 public:
  Faults(const uint8_t* data, size_t size, size_t start)
      : data_(data), size_(size), at_(size > 0 ? start % size : 0) {}
  bool None() const { return size_ == 0; }
  uint8_t Next() {
    const uint8_t b = data_[at_];
    at_ = (at_ + 1) % size_;
    return b;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_;
};

constexpr int kReadErrors[] = {EIO, EACCES, ETIMEDOUT, EBADF};
constexpr int kWriteErrors[] = {EPIPE, ENOSPC, EIO, EBADF};

// The replies to the reads of `input`, shaped by the fault bytes: by the top
// three bits, EINTR (0), EAGAIN (1), now and then a read failure (2) or an
// early end of input (3), else a read of 1 to 32 bytes times 1, 8, 256 or
// 4096 (more than the platform asks for at once is split). A failure or
// an end is always followed by more input. `clean` is the same input and
// the same failures and ends with nothing else between: one read for each
// stretch.
struct ReadScript {
  std::deque<Read> faulty;
  std::deque<Read> clean;
  bool has_failures_or_ends = false;
};

ReadScript MakeReadScript(std::string_view input, Faults faults) {
  ReadScript script;
  if (faults.None()) {
    if (!input.empty()) script.faulty.push_back({std::string(input)});
    script.clean = script.faulty;
    return script;
  }
  size_t at = 0;
  size_t stretch = 0;  // where the clean run's current read begins
  int in_a_row = 0;    // replies without bytes since the last bytes
  auto mark = [&](Read reply) {
    if (at > stretch) script.clean.push_back({std::string(input.substr(stretch, at - stretch))});
    stretch = at;
    script.clean.push_back(reply);
    script.faulty.push_back(std::move(reply));
    script.has_failures_or_ends = true;
  };
  while (at < input.size()) {
    const uint8_t b = faults.Next();
    const int kind = b >> 5;
    if (in_a_row < 3 && kind == 0) {
      script.faulty.push_back(Read::Failing(EINTR));
      ++in_a_row;
    } else if (in_a_row < 3 && kind == 1) {
      script.faulty.push_back(Read::Failing(EAGAIN));
      ++in_a_row;
    } else if (in_a_row < 3 && kind == 2 && (b & 0x1c) == 0) {
      mark(Read::Failing(kReadErrors[b & 3]));
      ++in_a_row;
    } else if (in_a_row < 3 && kind == 3 && (b & 0x1f) == 0) {
      mark(Read{});
      ++in_a_row;
    } else {
      static constexpr size_t kScale[] = {1, 8, 256, 4096};
      const size_t size = (1 + (b & 31)) * kScale[kind & 3];
      const size_t n = std::min(size, input.size() - at);
      script.faulty.push_back({std::string(input.substr(at, n))});
      at += n;
      in_a_row = 0;
    }
  }
  if (at > stretch) script.clean.push_back({std::string(input.substr(stretch, at - stretch))});
  return script;
}

// The replies to the writes: by the top three bits, EINTR (0), EAGAIN (1),
// once in a script a write that fails for good (2, with a low five bits of
// 0; else a one-byte write), a write of at most 1 to 32 bytes times 1, 64
// or 2048 (3 to 5), or a whole write (6, 7, and 0 or 1 after three of
// those in a row). Past the script every write is whole.
struct WriteScript {
  std::deque<Write> writes;
  int failure = 0;  // the errno of the write that fails for good, if any
};

WriteScript MakeWriteScript(Faults faults) {
  WriteScript script;
  if (faults.None()) return script;
  int in_a_row = 0;
  for (int i = 0; i < 512; ++i) {
    const uint8_t b = faults.Next();
    const int kind = b >> 5;
    if (in_a_row < 3 && kind == 0) {
      script.writes.push_back(Write::Failing(EINTR));
      ++in_a_row;
      continue;
    }
    if (in_a_row < 3 && kind == 1) {
      script.writes.push_back(Write::Failing(EAGAIN));
      ++in_a_row;
      continue;
    }
    in_a_row = 0;
    if (kind == 2 && (b & 0x1f) == 0 && script.failure == 0) {
      script.failure = kWriteErrors[faults.Next() & 3];
      script.writes.push_back(Write::Failing(script.failure));
    } else if (kind == 2) {
      script.writes.push_back(Write::AtMost(1));
    } else if (kind >= 3 && kind <= 5) {
      static constexpr size_t kScale[] = {1, 64, 2048};
      script.writes.push_back(Write::AtMost((1 + (b & 31)) * kScale[kind - 3]));
    } else {
      script.writes.push_back(Write{});
    }
  }
  return script;
}

ORACLE void CheckNoBusyLoop(const ScriptedSystem& system) {
  if (system.unwaited_retries != 0) Fail("a retry after EAGAIN without waiting in poll()");
}

// The end of a run whose write failed for good with `error_number`.
ORACLE void CheckFailedOutputEnd(const Ended& end, const ScriptedSystem& system, int error_number) {
  if (error_number == EPIPE) {
    if (end.kind != Ended::Kind::kSignal || end.value != SIGPIPE) Fail("EPIPE did not end by SIGPIPE");
    if (!system.error_output.empty()) Fail("EPIPE said something on standard error");
    return;
  }
  if (end.kind != Ended::Kind::kExit || end.value != 1) Fail("a failed write did not end with status 1");
  const std::string line = std::string("varnhold: standard output: ") + std::strerror(error_number) + "\n";
  if (system.error_output != line) Fail("not the failed write's line on standard error");
}

ORACLE bool IsPrefix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// --- the whole program ------------------------------------------------------

struct Outcome {
  std::string output;
  Ended end{Ended::Kind::kExit, -1};
};

Ended RunOnPosix(ScriptedSystem& system) {
  std::unique_ptr<Platform> platform = varnhold::MakePosixPlatform(system.Calls());
  try {
    varnhold::RunProgram(*platform);
  } catch (const Ended& end) {
    return end;
  }
  Fail("the program came back without ending the process");
}

// The in-memory platform set up as the POSIX one is (the environment, the
// arithmetic, the room for texts), both handles redirected.
struct MachineAsPosix {
  std::optional<std::string> no87;
  bool extended_hardware;
  size_t text_space_room;
  varnhold::SystemVersion version;
};

const MachineAsPosix& PosixMachine() {
  static const MachineAsPosix machine = [] {
    ScriptedSystem system;
    std::unique_ptr<Platform> posix = varnhold::MakePosixPlatform(system.Calls());
    const std::optional<std::string_view> no87 = posix->EnvironmentValue("NO87");
    return MachineAsPosix{no87 ? std::optional<std::string>(*no87) : std::nullopt,
                          posix->HasExtendedHardware(),
                          posix->TextSpaceRoom(), posix->Version()};
  }();
  return machine;
}

Outcome Reference(std::string_view input, const ReadScript& reads) {
  if (!reads.has_failures_or_ends) {
    const MachineAsPosix& machine = PosixMachine();
    varnhold::FakePlatform fake;
    fake.input_is_console = false;
    fake.output_is_console = false;
    if (machine.no87) fake.environment = {"NO87=" + *machine.no87};
    fake.extended_hardware = machine.extended_hardware;
    fake.text_space_room = machine.text_space_room;
    fake.version = machine.version;
    fake.input.assign(input);
    const int code = varnhold::RunProgram(fake);
    return {fake.Output(), Ended{Ended::Kind::kExit, code}};
  }
  ScriptedSystem clean;
  clean.reads = reads.clean;
  const Ended end = RunOnPosix(clean);
  CheckNoBusyLoop(clean);
  return {clean.output, end};
}

void RunWholeProgram(std::string_view input, Faults read_faults, Faults write_faults,
                     size_t interrupted_polls) {
  const ReadScript reads = MakeReadScript(input, read_faults);
  const WriteScript writes = MakeWriteScript(write_faults);
  const Outcome expected = Reference(input, reads);

  ScriptedSystem system;
  system.reads = reads.faulty;
  system.writes = writes.writes;
  system.interrupt_polls_every = interrupted_polls;
  const Ended end = RunOnPosix(system);
  CheckNoBusyLoop(system);
  if (system.output == expected.output) {
    if (end.kind != expected.end.kind || end.value != expected.end.value) Fail("another end");
    if (!system.error_output.empty()) Fail("something on standard error");
    return;
  }
  if (writes.failure == 0) Fail("the output differs from that of a run without faults");
  if (!IsPrefix(system.output, expected.output)) Fail("the output is not a prefix of the expected one");
  CheckFailedOutputEnd(end, system, writes.failure);
}

// --- the platform's calls, driven directly ---------------------------------

// What Read and the bytes at hand give, in order: a byte as
// itself, a failure as 256 + its kind, an early end of input as 512.
using Events = std::vector<int>;
constexpr int kFailureEvent = 256;
constexpr int kEndEvent = 512;

ORACLE Events ExpectedEvents(const std::deque<Read>& reads) {
  Events events;
  for (const Read& reply : reads) {
    if (reply.error == EINTR || reply.error == EAGAIN) continue;
    if (reply.error != 0) {
      events.push_back(kFailureEvent + static_cast<int>(varnhold::ReadFailureKind(reply.error)));
    } else if (reply.bytes.empty()) {
      events.push_back(kEndEvent);
    } else {
      for (char c : reply.bytes) events.push_back(static_cast<uint8_t>(c));
    }
  }
  return events;
}

// The next piece of output: bytes that count on from those before, so that
// a byte lost, doubled or moved shows.
class OutputPieces {
 public:
  std::string Next(size_t size) {
    std::string piece(size, '\0');
    for (char& c : piece) c = static_cast<char>(counter_++ * 13 % 251);
    all_ += piece;
    return piece;
  }
  void Commit(std::span<uint8_t> room, size_t size) {
    const std::string piece = Next(size);
    std::memcpy(room.data(), piece.data(), size);
  }
  const std::string& All() const { return all_; }

 private:
  uint32_t counter_ = 0;
  std::string all_;
};

struct Driver {
  ScriptedSystem& system;
  Platform& platform;
  Events got;
  bool input_done = false;
  OutputPieces out;

  void Record(const StandardInputRead& read) {
    switch (read.status) {
      case StandardInputRead::Status::kByte:
        got.push_back(read.byte);
        break;
      case StandardInputRead::Status::kFailed:
        got.push_back(kFailureEvent + static_cast<int>(read.failure));
        break;
      case StandardInputRead::Status::kEnd:
        // A failure or an early end is always followed by more input, so
        // an end with nothing left in the script is the input's own.
        if (system.reads.empty()) {
          input_done = true;
        } else {
          got.push_back(kEndEvent);
        }
        break;
    }
  }

  void Step(uint8_t op) {
    const size_t n = op / 6;
    switch (op % 6) {
      case 0:
        if (!input_done) Record(platform.StandardInput().Read());
        break;
      case 1: {
        varnhold::InputBuffer& buffer = platform.StandardInput();
        std::span<const uint8_t> at_hand = buffer.AtHand();
        const size_t take = at_hand.empty() ? 0 : n % (at_hand.size() + 1);
        for (size_t i = 0; i < take; ++i) got.push_back(at_hand[i]);
        buffer.Take(take);
        break;
      }
      case 2:
        platform.StandardOutput().Write(Bytes(out.Next(n)));
        break;
      case 3:
        // Up to 72,250 bytes: more than the platform's buffer at the top.
        platform.StandardOutput().Write(Bytes(out.Next(n * 1700)));
        break;
      case 4: {
        std::span<uint8_t> room = platform.StandardOutput().Room();
        const size_t size = std::min(room.size(), n * 97);
        out.Commit(room, size);
        platform.StandardOutput().Commit(size);
        break;
      }
      case 5:
        platform.StandardOutput().Flush();
        if (system.output != out.All()) Fail("a flush did not write every byte handed over");
        break;
    }
  }

  static std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
  }
};

void DriveThePlatform(std::string_view input, std::string_view ops, Faults read_faults,
                      Faults write_faults, size_t interrupted_polls) {
  const ReadScript reads = MakeReadScript(input, read_faults);
  const WriteScript writes = MakeWriteScript(write_faults);
  ScriptedSystem system;
  system.input_type = S_IFREG;
  system.reads = reads.faulty;
  system.writes = writes.writes;
  system.interrupt_polls_every = interrupted_polls;
  std::unique_ptr<Platform> platform = varnhold::MakePosixPlatform(system.Calls());
  Driver driver{system, *platform, {}, false, {}};
  try {
    for (char op : ops) driver.Step(static_cast<uint8_t>(op));
    while (!driver.input_done) driver.Record(platform->StandardInput().Read());
    platform->StandardOutput().Flush();
  } catch (const Ended& end) {
    if (writes.failure == 0) Fail("the process ended without a failed write");
    if (!IsPrefix(system.output, driver.out.All())) Fail("the output before the failure is not a prefix");
    CheckFailedOutputEnd(end, system, writes.failure);
    CheckNoBusyLoop(system);
    return;
  }
  CheckNoBusyLoop(system);
  if (driver.got != ExpectedEvents(reads.faulty)) Fail("the input did not arrive as given");
  if (system.output != driver.out.All()) Fail("the output is not the bytes handed over");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  varnhold::FuzzInput in(data, size);
  const uint8_t mode = in.Byte();
  const bool whole_program = (mode & 1) != 0;
  static constexpr size_t kInterruptedPolls[] = {0, 2, 3, 5};
  const size_t interrupted_polls = kInterruptedPolls[(mode >> 1) & 3];
  const size_t fault_count = in.Byte();
  const std::string faults = in.Bytes(fault_count);
  const auto* fault_bytes = reinterpret_cast<const uint8_t*>(faults.data());
  // Reads and writes take the fault bytes from different places.
  const Faults read_faults(fault_bytes, faults.size(), 0);
  const Faults write_faults(fault_bytes, faults.size(), faults.size() / 2 + 1);
  if (whole_program) {
    const std::string input = in.Bytes(size);
    RunWholeProgram(input, read_faults, write_faults, interrupted_polls);
  } else {
    const std::string ops = in.Bytes(in.Byte());
    const std::string input = in.Bytes(size);
    DriveThePlatform(input, ops, read_faults, write_faults, interrupted_polls);
  }
  return 0;
}
