#include "platform/fake_platform.h"

namespace varnhold {

FakePlatform::FakePlatform(int rows, int width) : screen_(rows, width) {}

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

size_t FakePlatform::ReadEnd() const {
  return input_reads.empty() ? input.size() : std::min(input_read_end_, input.size());
}

std::span<const uint8_t> FakePlatform::StandardInputAtHand() {
  const size_t end = ReadEnd();
  const size_t start = std::min(input_position_, end);
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(input.data()) + start, end - start);
}

void FakePlatform::TakeStandardInput(size_t count) {
  if (count > StandardInputAtHand().size()) throw TakenPastRead{};
  input_position_ += count;
}

StandardInputRead FakePlatform::ReadStandardInput() {
  if (!input_reads.empty() && input_position_ >= input_read_end_ && input_position_ < input.size()) {
    // The next read: its scripted size, or the rest.
    const size_t size = input_reads_made < input_reads.size() ? std::max<size_t>(input_reads[input_reads_made], 1)
                                                              : input.size() - input_position_;
    input_read_end_ = input_position_ + size;
    ++input_reads_made;
  }
  if (input_position_ < input.size()) {
    StandardInputRead read;
    read.status = StandardInputRead::Status::kByte;
    read.byte = static_cast<uint8_t>(input[input_position_++]);
    return read;
  }
  if (input_failure) return *input_failure;
  return StandardInputRead{};
}

void FakePlatform::WriteStandardOutput(std::span<const uint8_t> bytes) {
  output.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  lent_filled_ = 0;
}

std::span<uint8_t> FakePlatform::StandardOutputRoom() {
  const size_t size = std::min(lent_output_size, kLentOutputSize);
  return std::span<uint8_t>(lent_output_).first(size).subspan(std::min(lent_filled_, size));
}

void FakePlatform::CommitStandardOutput(size_t count) {
  if (count > StandardOutputRoom().size()) throw RoomOverrun{};
  output.append(reinterpret_cast<const char*>(lent_output_.data() + lent_filled_), count);
  lent_filled_ += count;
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
