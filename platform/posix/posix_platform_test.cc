// The POSIX platform's own loops over read(), write() and poll() for
// redirected standard input and output, driven through a scripted system:
// the bytes that arrive are exactly the bytes given, in order, whatever the
// descriptors do in between, and a write that fails for good ends the
// process as the platform promises.
#include "platform/posix/posix_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/read_failure.h"
#include "platform/posix/system_calls_probe.h"
#include "program/startup.h"

namespace varnhold {
namespace {

using Read = ScriptedSystem::Read;
using Write = ScriptedSystem::Write;
using Ended = ScriptedSystem::Ended;

constexpr size_t kBufferSize = 65536;  // the platform's input and output buffers

// Bytes 0 to 255 over and over, so that a byte lost, doubled or moved shows.
std::string Pattern(size_t size, size_t offset = 0) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i + offset) * 7 % 251);
  return bytes;
}

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// What the standard input buffer's Read gives, one call per entry, until the end of input:
// a byte as itself, a failure as "<failed>".
std::vector<std::string> ReadUntilEnd(Platform& platform) {
  std::vector<std::string> got;
  for (;;) {
    const StandardInputRead read = platform.StandardInput().Read();
    if (read.status == StandardInputRead::Status::kEnd) return got;
    got.push_back(read.status == StandardInputRead::Status::kByte
                      ? std::string(1, static_cast<char>(read.byte))
                      : std::string("<failed>"));
  }
}

std::vector<std::string> Split(const std::string& bytes) {
  std::vector<std::string> each;
  for (char c : bytes) each.emplace_back(1, c);
  return each;
}

// Interruptions, a descriptor that would block and reads cut short between
// the bytes: none of them shows, and no retry after EAGAIN comes before a
// wait in poll().
TEST(PosixStandardInputTest, RetriesAndShortReadsGiveTheBytesInOrder) {
  const std::string big = Pattern(kBufferSize + 4465);
  struct Case {
    const char* name;
    std::deque<Read> reads;
    std::string bytes;
  };
  const Case cases[] = {
      {"one read", {{"12\r\n"}}, "12\r\n"},
      {"EINTR, then the bytes", {Read::Failing(EINTR), Read::Failing(EINTR), {"12\n"}}, "12\n"},
      {"EAGAIN, waited for, then the bytes", {Read::Failing(EAGAIN), {"12\n"}}, "12\n"},
      {"EWOULDBLOCK too", {Read::Failing(EWOULDBLOCK), {"7\n"}}, "7\n"},
      {"all of them between bytes",
       {{"1"}, Read::Failing(EINTR), {"2"}, Read::Failing(EAGAIN), Read::Failing(EAGAIN),
        {"3\n"}, Read::Failing(EINTR)},
       "123\n"},
      {"more than the buffer in one reply", {{big}}, big},
      {"the buffer's size exactly, then one byte",
       {{Pattern(kBufferSize)}, {"x"}},
       Pattern(kBufferSize) + "x"},
  };
  for (const Case& c : cases) {
    // The wait itself interrupted too: every second poll() fails with EINTR.
    for (size_t interrupted : {0, 2}) {
      SCOPED_TRACE(std::string(c.name) + (interrupted ? ", waits interrupted" : ""));
      ScriptedSystem system;
      system.reads = c.reads;
      system.interrupt_polls_every = interrupted;
      std::unique_ptr<Platform> platform = MakePosixPlatform(system.Calls());
      EXPECT_EQ(ReadUntilEnd(*platform), Split(c.bytes));
      EXPECT_EQ(system.unwaited_retries, 0u);
    }
  }
}

// A reader of many bytes takes what was read ahead (the standard input
// buffer) between single reads. For every size of short read,
// the two together give each byte once, in order, and the bytes at hand are
// never more than the last read gave.
TEST(PosixStandardInputTest, ShortReadsOfEverySizeMixedWithTakingTheBytesAtHand) {
  const std::string input = Pattern(300, 3);
  for (size_t chunk = 1; chunk <= input.size(); ++chunk) {
    SCOPED_TRACE("reads of " + std::to_string(chunk) + " bytes");
    ScriptedSystem system;
    for (size_t at = 0; at < input.size(); at += chunk) {
      system.reads.push_back({input.substr(at, chunk)});
    }
    std::unique_ptr<Platform> platform = MakePosixPlatform(system.Calls());

    std::string got;
    for (int turn = 0;; ++turn) {
      InputBuffer& buffer = platform->StandardInput();
      std::span<const uint8_t> at_hand = buffer.AtHand();
      ASSERT_EQ(got.size() + at_hand.size(), std::min(input.size(), system.input_reads * chunk));
      if (!at_hand.empty()) {
        // Half of what is at hand (at least one byte) on odd turns; none
        // on even ones, where the single read below takes the next byte.
        const size_t take = turn % 2 == 1 ? (at_hand.size() + 1) / 2 : 0;
        got.append(reinterpret_cast<const char*>(at_hand.data()), take);
        buffer.Take(take);
        if (take > 0) continue;
      }
      const StandardInputRead read = platform->StandardInput().Read();
      if (read.status == StandardInputRead::Status::kEnd) break;
      ASSERT_EQ(read.status, StandardInputRead::Status::kByte);
      got.push_back(static_cast<char>(read.byte));
    }
    EXPECT_EQ(got, input);
    EXPECT_EQ(system.input_reads, (input.size() + chunk - 1) / chunk + 1);
  }
}

// The end of input is one read's answer: the bytes before it all come
// first, and a read after it asks the descriptor again (a terminal's
// end-of-file key, then more typing).
TEST(PosixStandardInputTest, EndOfInputComesAfterEveryByteBeforeIt) {
  ScriptedSystem system;
  system.reads = {{"ab"}, {""}, {"c"}};
  std::unique_ptr<Platform> platform = MakePosixPlatform(system.Calls());
  EXPECT_EQ(ReadUntilEnd(*platform), Split("ab"));
  EXPECT_EQ(ReadUntilEnd(*platform), Split("c"));
  EXPECT_EQ(platform->StandardInput().Read().status, StandardInputRead::Status::kEnd);
}

// A failed read is reported by the row of its error number, on a disk or a
// character device as fstat() describes standard input, and loses none of
// the bytes around it.
TEST(PosixStandardInputTest, ReadFailuresAreDescribedByTheirRowAndLoseNoBytes) {
  std::vector<int> error_numbers = {EIO, EISDIR, EINVAL};
  for (const ReadFailureRow& row : ReadFailureTable()) error_numbers.push_back(row.error_number);
  for (int error_number : error_numbers) {
    for (mode_t type : {S_IFREG, S_IFDIR, S_IFBLK, S_IFIFO, S_IFCHR, S_IFSOCK}) {
      SCOPED_TRACE(std::string(strerrorname_np(error_number)) + " on type " + std::to_string(type));
      ScriptedSystem system;
      system.input_type = type;
      system.reads = {{"ab"}, Read::Failing(error_number), {"c"}};
      std::unique_ptr<Platform> platform = MakePosixPlatform(system.Calls());
      EXPECT_EQ(platform->StandardInput().Read().byte, 'a');
      EXPECT_EQ(platform->StandardInput().Read().byte, 'b');
      const StandardInputRead failed = platform->StandardInput().Read();
      EXPECT_EQ(failed.status, StandardInputRead::Status::kFailed);
      EXPECT_EQ(failed.failure, ReadFailureKind(error_number));
      EXPECT_EQ(failed.failed_unit_is_disk, type == S_IFREG || type == S_IFDIR || type == S_IFBLK);
      EXPECT_EQ(ReadUntilEnd(*platform), Split("c"));
    }
  }
}

// Standard output is written before a read of standard input that may
// block (the prompt reaches the reader first), and only then: a byte
// already read ahead is given without a write.
TEST(PosixStandardInputTest, OutputIsFlushedBeforeEachReadOfTheDescriptor) {
  ScriptedSystem system;
  system.reads = {{"12"}, {"3"}};
  std::unique_ptr<Platform> platform = MakePosixPlatform(system.Calls());
  platform->StandardOutput().Write(Bytes("Amount? "));
  EXPECT_EQ(system.output, "");
  EXPECT_EQ(platform->StandardInput().Read().byte, '1');
  EXPECT_EQ(system.output, "Amount? ");
  platform->StandardOutput().Write(Bytes("1"));
  EXPECT_EQ(platform->StandardInput().Read().byte, '2');
  EXPECT_EQ(system.output, "Amount? ");
  EXPECT_EQ(platform->StandardInput().Read().byte, '3');
  EXPECT_EQ(system.output, "Amount? 1");
}

// How the pieces are handed to the output buffer: Write, the room with
// Commit, a piece larger than the buffer.
enum class Writer { kWrite, kRoom, kOversized };

void WriteThrough(Platform& platform, Writer writer, const std::string& piece) {
  if (writer == Writer::kRoom) {
    std::span<uint8_t> room = platform.StandardOutput().Room();
    size_t at = 0;
    while (at < piece.size()) {
      if (room.empty()) {
        platform.StandardOutput().Flush();
        room = platform.StandardOutput().Room();
      }
      const size_t n = std::min(room.size(), piece.size() - at);
      std::memcpy(room.data(), piece.data() + at, n);
      platform.StandardOutput().Commit(n);
      at += n;
      room = platform.StandardOutput().Room();
    }
  } else {
    platform.StandardOutput().Write(Bytes(piece));
  }
}

// Short writes go on with the rest, EINTR is tried again, EAGAIN waits in
// poll() until the descriptor takes bytes: every byte arrives, in order.
TEST(PosixStandardOutputTest, ShortWritesInterruptionsAndWaitsLoseNoByte) {
  struct Case {
    const char* name;
    std::deque<Write> writes;
  };
  std::deque<Write> one_byte_at_a_time(300, Write::AtMost(1));
  const Case cases[] = {
      {"every write taken whole", {}},
      {"one byte a write, for a while", one_byte_at_a_time},
      {"short, interrupted, would block",
       {Write::AtMost(7), Write::Failing(EINTR), Write::AtMost(100), Write::Failing(EAGAIN),
        Write::Failing(EAGAIN), Write::AtMost(1)}},
      {"would block first", {Write::Failing(EAGAIN), Write::Failing(EWOULDBLOCK)}},
      {"interrupted first", {Write::Failing(EINTR), Write::Failing(EINTR), Write::AtMost(65535)}},
  };
  const std::vector<std::string> pieces = {Pattern(10), Pattern(kBufferSize - 5, 1), Pattern(40, 2),
                                           Pattern(kBufferSize + 1000, 3), Pattern(3, 4)};
  std::string all;
  for (const std::string& piece : pieces) all += piece;
  for (Writer writer : {Writer::kWrite, Writer::kRoom}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (writer == Writer::kRoom ? ", through the room" : ""));
      ScriptedSystem system;
      system.writes = c.writes;
      system.interrupt_polls_every = 2;  // the waits interrupted too
      std::unique_ptr<Platform> platform = MakePosixPlatform(system.Calls());
      for (const std::string& piece : pieces) WriteThrough(*platform, writer, piece);
      platform->StandardOutput().Flush();
      EXPECT_TRUE(system.output == all) << system.output.size() << " bytes of " << all.size();
      EXPECT_EQ(system.unwaited_retries, 0u);
      EXPECT_EQ(system.error_output, "");
    }
  }
}

// A write that fails for good ends the process: EPIPE by SIGPIPE's own
// action and nothing said; anything else with one line on standard error
// and status 1. The bytes taken before the failure stay the output's
// prefix, nothing is written to standard output after it, and the line on
// standard error itself survives short writes and waits.
TEST(PosixStandardOutputTest, AWriteThatFailsForGoodEndsTheProcess) {
  struct Case {
    std::deque<Write> writes;
    Ended ending;
    std::string said;
  };
  const auto exit1 = Ended{Ended::Kind::kExit, 1};
  const Case cases[] = {
      {{Write::Failing(EPIPE)}, {Ended::Kind::kSignal, SIGPIPE}, ""},
      {{Write::AtMost(5), Write::Failing(EINTR), Write::Failing(EPIPE)},
       {Ended::Kind::kSignal, SIGPIPE},
       ""},
      {{Write::Failing(ENOSPC)}, exit1, "varnhold: standard output: No space left on device\n"},
      {{Write::AtMost(5), Write::Failing(EIO)},
       exit1,
       "varnhold: standard output: Input/output error\n"},
      {{Write::Failing(EBADF)}, exit1, "varnhold: standard output: Bad file descriptor\n"},
      {{Write::Failing(EFBIG), Write::AtMost(4), Write::Failing(EAGAIN), Write::Failing(EINTR)},
       exit1, "varnhold: standard output: File too large\n"},
      // Nothing taken and no reason given.
      {{Write::AtMost(0)}, exit1, "varnhold: standard output: Input/output error\n"},
  };
  const std::string text = Pattern(1000);
  for (const Case& c : cases) {
    for (bool oversized : {false, true}) {
      SCOPED_TRACE(c.said + (oversized ? " (a piece larger than the buffer)" : ""));
      ScriptedSystem system;
      system.writes = c.writes;
      std::unique_ptr<Platform> platform = MakePosixPlatform(system.Calls());
      const std::string piece = oversized ? Pattern(kBufferSize + 1) : text;
      std::optional<Ended> ended;
      try {
        platform->StandardOutput().Write(Bytes(piece));
        platform->StandardOutput().Flush();
      } catch (const Ended& end) {
        ended = end;
      }
      ASSERT_TRUE(ended.has_value());
      EXPECT_EQ(ended->kind, c.ending.kind);
      EXPECT_EQ(ended->value, c.ending.value);
      EXPECT_EQ(system.error_output, c.said);
      EXPECT_EQ(system.output, piece.substr(0, system.output.size()));
      const size_t written = system.output.size();
      // The process would be gone; the platform taken down anyway writes
      // nothing more.
      platform->StandardOutput().Write(Bytes(text));
      platform.reset();
      EXPECT_EQ(system.output.size(), written);
      EXPECT_EQ(system.unwaited_retries, 0u);
    }
  }
}

// The end of the process writes what standard output still holds first.
TEST(PosixStandardOutputTest, EndProcessWritesTheBufferThenExits) {
  ScriptedSystem system;
  system.writes = {Write::AtMost(2), Write::Failing(EAGAIN)};
  std::unique_ptr<Platform> platform = MakePosixPlatform(system.Calls());
  platform->StandardOutput().Write(Bytes("Final Total\r\n"));
  try {
    platform->EndProcess(3);
    FAIL() << "EndProcess came back";
  } catch (const Ended& end) {
    EXPECT_EQ(end.kind, Ended::Kind::kExit);
    EXPECT_EQ(end.value, 3);
  }
  EXPECT_EQ(system.output, "Final Total\r\n");
}

// The whole program on the platform: the replies in reads of one byte with
// interruptions and waits between them, the output in short writes, give
// the same transcript and exit status as one read and whole writes.
TEST(PosixPlatformSessionTest, FaultsBetweenTheBytesLeaveTheTranscriptAlone) {
  const std::string replies = "1000\r\n67.09\n-786.09\n1250\n\ny\n\n12.5\n-3\n0\nN\n";
  auto run = [](ScriptedSystem& system) {
    std::unique_ptr<Platform> platform = MakePosixPlatform(system.Calls());
    try {
      RunProgram(*platform);
    } catch (const Ended& end) {
      return end;
    }
    ADD_FAILURE() << "the program did not end the process";
    return Ended{Ended::Kind::kSignal, 0};
  };
  ScriptedSystem clean;
  clean.reads = {{replies}};
  const Ended clean_end = run(clean);
  const std::string transcript = clean.output;
  EXPECT_EQ(clean_end.kind, Ended::Kind::kExit);
  EXPECT_EQ(clean_end.value, 0);
  ASSERT_THAT(transcript, testing::HasSubstr("Final Total:"));

  ScriptedSystem faulty;
  for (char c : replies) {
    faulty.reads.push_back({std::string(1, c)});
    faulty.reads.push_back(Read::Failing(c % 2 ? EINTR : EAGAIN));
  }
  for (int i = 0; i < 200; ++i) {
    faulty.writes.push_back(Write::AtMost(static_cast<size_t>(i % 13) + 1));
    faulty.writes.push_back(Write::Failing(i % 3 ? EAGAIN : EINTR));
  }
  const Ended faulty_end = run(faulty);
  EXPECT_EQ(faulty_end.kind, clean_end.kind);
  EXPECT_EQ(faulty_end.value, clean_end.value);
  EXPECT_EQ(faulty.output, transcript);
  EXPECT_EQ(faulty.unwaited_retries, 0u);
}

}  // namespace
}  // namespace varnhold
