#include "platform/fake_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace varnhold {
namespace {

std::string AtHand(FakePlatform& fake) {
  const std::span<const uint8_t> bytes = fake.StandardInput().AtHand();
  return std::string(bytes.begin(), bytes.end());
}

uint8_t ReadByte(FakePlatform& fake) {
  const StandardInputRead read = fake.StandardInput().Read();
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
  fake.StandardInput().Take(2);
  EXPECT_EQ(ReadByte(fake), 'd');
  EXPECT_EQ(fake.StandardInput().Read().status, StandardInputRead::Status::kEnd);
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
  fake.StandardInput().Take(1);
  EXPECT_EQ(AtHand(fake), "");
  EXPECT_EQ(ReadByte(fake), 'c');
  EXPECT_EQ(AtHand(fake), "");
  EXPECT_EQ(ReadByte(fake), 'd');
  EXPECT_EQ(AtHand(fake), "ef");
  EXPECT_EQ(fake.input_reads_made, 3u);
  fake.StandardInput().Take(2);
  EXPECT_EQ(fake.StandardInput().Read().status, StandardInputRead::Status::kEnd);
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
  fake.StandardInput().Take(1);
  EXPECT_EQ(ReadByte(fake), 'c');
  EXPECT_EQ(AtHand(fake), std::string(999, 'c'));
}

// The standard output buffer: what is committed is held, and shows in the
// output before it is sent; a write that does not fit the room sends what
// was held first, and one larger than the whole buffer goes out at once; a
// flush sends the rest. Bytes come out in the order they were put, and a
// buffer of no size sends every write.
TEST(FakePlatformOutput, TheBufferHoldsSendsAndKeepsTheOrder) {
  FakePlatform fake;
  fake.SetLentOutputSize(8);
  OutputBuffer& out = fake.StandardOutput();
  const auto bytes = [](const char* text) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  };
  std::span<uint8_t> room = out.Room();
  ASSERT_EQ(room.size(), 8u);
  std::memcpy(room.data(), "abc", 3);
  out.Commit(3);
  EXPECT_EQ(fake.Output(), "abc");
  EXPECT_EQ(out.Held().size(), 3u);
  EXPECT_EQ(out.Room().size(), 5u);
  out.Write(bytes("de"));
  EXPECT_EQ(fake.output_sends, 0);
  out.Write(bytes("fghi"));  // does not fit: "abcde" goes first
  EXPECT_EQ(fake.output_sends, 1);
  EXPECT_EQ(fake.Output(), "abcdefghi");
  out.Write(bytes("0123456789"));  // more than the buffer: straight out after "fghi"
  EXPECT_EQ(fake.output_sends, 3);
  EXPECT_TRUE(out.Held().empty());
  out.Write(bytes("xy"));
  out.Flush();
  EXPECT_EQ(fake.output_sends, 4);
  EXPECT_EQ(fake.Output(), "abcdefghi0123456789xy");
  out.Flush();  // nothing held: nothing sent
  EXPECT_EQ(fake.output_sends, 4);
  fake.ClearOutput();
  EXPECT_EQ(fake.Output(), "");
  fake.SetLentOutputSize(0);
  EXPECT_TRUE(out.Room().empty());
  out.Write(bytes("z"));
  EXPECT_EQ(fake.Output(), "z");
  EXPECT_EQ(fake.output_sends, 5);
}

}  // namespace
}  // namespace varnhold
