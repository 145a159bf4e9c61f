// The ledger dialogue through the real binary, standard input and output
// redirected: exact bytes and exit codes.
#include <gtest/gtest.h>

#include <string>

#include "tests/run_binary.h"

namespace varnhold {
namespace {

using testing::RunRedirected;

const std::string kBanner =
    "===============================================\r\n"
    " Varnhold \r\n"
    " (C) Varnhold developers. All rights reserved. \r\n"
    "===============================================\r\n"
    " This program is easy to use. Just start by \r\n"
    " Entering the starting balance then enter each \r\n"
    " Transaction either as a credit like 67.09 or as \r\n"
    " Debit like -786.09. After your done \r\n"
    " Enter 0 or press enter you'll get the running balance.\r\n"
    " Enter N for No when you are finished.\r\n"
    "\r\n";

TEST(LedgerRedirectedTest, BannerThenStartingBalancePrompt) {
  testing::RunResult run = RunRedirected("");
  EXPECT_EQ(run.output.substr(0, kBanner.size()), kBanner);
  EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
}  // namespace varnhold
