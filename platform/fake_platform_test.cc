#include "platform/fake_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace varnhold {
namespace {

std::string AtHand(FakePlatform& fake) {
  const std::span<const uint8_t> bytes = fake.StandardInputBuffer().AtHand();
  return std::string(bytes.begin(), bytes.end());
}

uint8_t ReadByte(FakePlatform& fake) {
  const StandardInputRead read = fake.ReadStandardInput();
  EXPECT_EQ(read.status, StandardInputRead::Status::kByte);
  return read.byte;
}

// Without scripted reads the first read brings the whole input: its first
// byte is given, the rest is at hand; taking from the buffer is what the
// platform reads on from.
TEST(FakePlatformInput, WithoutScriptedReadsOneReadBringsTheWholeInput) {
  FakePlatform fake;
  fake.input = "abcd";
  EXPECT_EQ(AtHand(fake), "");
  EXPECT_EQ(ReadByte(fake), 'a');
  EXPECT_EQ(AtHand(fake), "bcd");
  fake.StandardInputBuffer().Take(2);
  EXPECT_EQ(ReadByte(fake), 'd');
  EXPECT_EQ(fake.ReadStandardInput().status, StandardInputRead::Status::kEnd);
  EXPECT_EQ(fake.input_reads_made, 1u);
}

// Reads of 2 and 1 bytes, then the rest: only what a read brought is at
// hand, and the byte after it makes the next read.
TEST(FakePlatformInput, ScriptedReadsBringTheInputInPieces) {
  FakePlatform fake;
  fake.input = "abcdef";
  fake.input_reads = {2, 1};
  EXPECT_EQ(AtHand(fake), "");
  EXPECT_EQ(ReadByte(fake), 'a');
  EXPECT_EQ(AtHand(fake), "b");
  fake.StandardInputBuffer().Take(1);
  EXPECT_EQ(AtHand(fake), "");
  EXPECT_EQ(ReadByte(fake), 'c');
  EXPECT_EQ(AtHand(fake), "");
  EXPECT_EQ(ReadByte(fake), 'd');
  EXPECT_EQ(AtHand(fake), "ef");
  EXPECT_EQ(fake.input_reads_made, 3u);
  fake.StandardInputBuffer().Take(2);
  EXPECT_EQ(fake.ReadStandardInput().status, StandardInputRead::Status::kEnd);
  EXPECT_EQ(fake.input_reads_made, 3u);
}

// Input that grows after a read, as a pipe fills: the bytes at hand stay
// those the read brought, and the new ones come with the next read.
TEST(FakePlatformInput, InputAddedAfterAReadComesWithTheNextRead) {
  FakePlatform fake;
  fake.input = "ab";
  EXPECT_EQ(ReadByte(fake), 'a');
  fake.input += std::string(1000, 'c');  // moves the string's bytes
  EXPECT_EQ(AtHand(fake), "b");
  fake.StandardInputBuffer().Take(1);
  EXPECT_EQ(ReadByte(fake), 'c');
  EXPECT_EQ(AtHand(fake), std::string(999, 'c'));
}

// The lent room: a commit shows in the output at once and shrinks the
// room; one past the room is refused with nothing recorded; a write or a
// flush sends the buffer, so the whole room is lent again.
TEST(FakePlatformOutput, CommitsShowAtOnceAndAWriteEmptiesTheRoom) {
  FakePlatform fake;
  fake.SetLentOutputSize(8);
  std::span<uint8_t> room = fake.StandardOutputRoom();
  ASSERT_EQ(room.size(), 8u);
  std::memcpy(room.data(), "abc", 3);
  fake.CommitStandardOutput(3);
  EXPECT_EQ(fake.output, "abc");
  EXPECT_EQ(fake.StandardOutputRoom().size(), 5u);
  EXPECT_THROW(fake.CommitStandardOutput(6), FakePlatform::RoomOverrun);
  EXPECT_EQ(fake.output, "abc");
  EXPECT_EQ(fake.StandardOutputRoom().size(), 5u);
  fake.WriteStandardOutput(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("xy"), 2));
  EXPECT_EQ(fake.output, "abcxy");
  EXPECT_EQ(fake.committed_bytes, 3u);
  EXPECT_EQ(fake.StandardOutputRoom().size(), 8u);
  fake.CommitStandardOutput(8);
  EXPECT_TRUE(fake.StandardOutputRoom().empty());
  fake.FlushStandardOutput();
  EXPECT_EQ(fake.StandardOutputRoom().size(), 8u);
  fake.SetLentOutputSize(0);
  EXPECT_TRUE(fake.StandardOutputRoom().empty());
}

}  // namespace
}  // namespace varnhold
