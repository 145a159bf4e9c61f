// Standard output that cannot take the program's output, through the real
// binary: nothing is dropped while output can still be written, and a
// write that fails for good ends the run at once, with a status a script
// can see.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/run_binary.h"

namespace varnhold {
namespace {

using testing::RunOptions;
using testing::RunRedirected;
using testing::RunResult;

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// "5" for every reply: a balance, a hundred amounts, the continue answer
// (not N, so another cycle), and so on for as long as the input lasts.
const std::string kFives = Repeated("5\n", 20000);

// Cycles of a hundred amounts each, ended by N: over a megabyte of output.
std::string LongRun() {
  std::string input = "100\n";
  for (int cycle = 0; cycle < 150; ++cycle) {
    for (int amount = 1; amount <= 100; ++amount) {
      input += std::to_string(amount * 37 % 1000) + ".25\n";
    }
    input += "Y\n";
  }
  return input + "0\nN\n";
}

// The reader of the pipe goes away: the program ends by SIGPIPE, silently,
// as any filter in a pipeline does, and what arrived before is the start
// of the transcript.
TEST(OutputFailureTest, AReaderThatGoesAwayEndsTheRunBySigpipe) {
  const RunResult whole = RunRedirected(kFives);
  EXPECT_EQ(whole.exit_code, 1);  // the fives run out at some prompt
  ASSERT_GT(whole.output.size(), 1000000u);

  struct Case {
    const char* name;
    bool endless;
    size_t read_limit;
  };
  const Case cases[] = {
      {"yes 5 | varnhold | head -c 10", true, 10},
      {"the reader stops after 100000 bytes", false, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.repeat_input = c.endless;
    options.read_limit = c.read_limit;
    const RunResult run = RunRedirected(c.endless ? "5\n" : kFives, options);
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.errors, "");
    EXPECT_GE(run.output.size(), c.read_limit);
    EXPECT_TRUE(whole.output.starts_with(run.output));
  }
}

// Standard output shared with a program that set it non-blocking, read
// slowly: the writes that cannot go on yet are waited for, every byte
// arrives, and the run ends as it would on an ordinary pipe.
TEST(OutputFailureTest, ANonBlockingPipeWithASlowReaderGetsEveryByte) {
  const std::string input = LongRun();
  const RunResult plain = RunRedirected(input);
  ASSERT_EQ(plain.exit_code, 0);
  ASSERT_GT(plain.output.size(), 1000000u);

  RunOptions slow;
  slow.nonblocking_output = true;
  slow.read_size = 4096;
  slow.read_pause = std::chrono::microseconds(100);
  const RunResult run = RunRedirected(input, slow);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output.size(), plain.output.size());
  EXPECT_TRUE(run.output == plain.output);
}

// Any other failed write: one line on standard error, status 1, and the
// run ends there (no report of its own, no further output).
TEST(OutputFailureTest, AnyOtherFailedWriteIsSaidOnStandardErrorWithStatus1) {
  struct Case {
    const char* name;
    bool full;
    std::string errors;
  };
  const Case cases[] = {
      {"> /dev/full", true,
       "varnhold: standard output: No space left on device\n"},
      {">&- (closed)", false, "varnhold: standard output: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.full_output = c.full;
    options.close_output = !c.full;
    for (const std::string& input : {std::string("1\n2\n\nN\n"), kFives}) {
      const RunResult run = RunRedirected(input, options);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.errors, c.errors);
    }
  }
}

// A file that may grow only so far: the write that reaches the limit is
// short and the rest of the buffer goes on, so the file is filled to the
// byte with the start of the transcript; the write after it fails (EFBIG)
// and ends the run.
TEST(OutputFailureTest, AWriteThatFailsMidRunKeepsEveryByteBeforeIt) {
  const RunResult whole = RunRedirected(kFives);
  ASSERT_GT(whole.output.size(), 1000000u);
  RunOptions limited;
  limited.output_file_limit = 100000;  // not a multiple of any buffer size
  const RunResult run = RunRedirected(kFives, limited);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.errors, "varnhold: standard output: File too large\n");
  EXPECT_EQ(run.output.size(), limited.output_file_limit);
  EXPECT_TRUE(whole.output.starts_with(run.output));
}

}  // namespace
}  // namespace varnhold
