#include "platform/fake_platform.h"

namespace varnhold {

FakePlatform::FakePlatform(int rows, int width) : screen_(rows, width) {
  room_.watched = true;
  SetLentOutputSize(32);
}

void FakePlatform::SetLentOutputSize(size_t size) {
  EmptyRoom();
  room_.end = lent_output_.data() + std::min(size, kLentOutputSize);
}

void FakePlatform::TypeText(std::string_view text) {
  for (char c : text) keys.push_back(CharacterKey(static_cast<uint8_t>(c)));
}

PcKey FakePlatform::ReadKey() {
  std::deque<PcKey>& source = keys.empty() ? later_keys : keys;
  if (source.empty()) throw KeysExhausted{};
  trace.emplace_back("key");
  PcKey key = source.front();
  source.pop_front();
  return key;
}

void FakePlatform::DiscardTypeAhead() {
  keys.clear();
  ++discards;
  trace.emplace_back("discard");
}

size_t FakePlatform::InputPosition() const {
  const std::span<const uint8_t> at_hand = input_buffer_.AtHand();
  return read_start_ + read_bytes_.size() - at_hand.size();
}

StandardInputRead FakePlatform::ReadStandardInput() {
  std::span<const uint8_t> at_hand = input_buffer_.AtHand();
  if (at_hand.empty()) {
    const size_t position = InputPosition();
    if (position >= input.size()) {
      if (input_failure) return *input_failure;
      return StandardInputRead{};
    }
    // The next read: its scripted size, or the rest.
    const size_t rest = input.size() - position;
    const size_t size = input_reads_made < input_reads.size()
                            ? std::clamp<size_t>(input_reads[input_reads_made], 1, rest)
                            : rest;
    ++input_reads_made;
    read_bytes_.assign(input, position, size);
    read_start_ = position;
    at_hand = {reinterpret_cast<const uint8_t*>(read_bytes_.data()), read_bytes_.size()};
  }
  StandardInputRead read;
  read.status = StandardInputRead::Status::kByte;
  read.byte = at_hand[0];
  input_buffer_.Hold(at_hand.subspan(1));
  return read;
}

void FakePlatform::WriteStandardOutput(std::span<const uint8_t> bytes) {
  output.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  EmptyRoom();
}

void FakePlatform::WatchCommit(size_t count) {
  if (room_.next > room_.end) {
    room_.next -= count;
    throw RoomOverrun{};
  }
  output.append(reinterpret_cast<const char*>(room_.next - count), count);
  committed_bytes += count;
}

std::string FakePlatform::Row(int row) const {
  std::string text;
  for (int column = 1; column <= screen_.Width(); ++column) {
    text.push_back(static_cast<char>(screen_.At(row, column).character));
  }
  return text;
}

}  // namespace varnhold
