#include "platform/fake_platform.h"

namespace varnhold {

FakePlatform::FakePlatform(int rows, int width) : screen_(rows, width) {
  at_hand_.watched = true;
  SetLentOutputSize(32);
}

void FakePlatform::SetLentOutputSize(size_t size) {
  output_.UseStorage(std::span(storage_).first(std::min(size, kLentOutputSize)));
}

std::string FakePlatform::Output() const {
  const std::span<const uint8_t> held = output_.Held();
  return sent_ + std::string(reinterpret_cast<const char*>(held.data()), held.size());
}

void FakePlatform::ClearOutput() {
  const int sends = output_sends;
  output_.Flush();
  sent_.clear();
  output_sends = sends;
}

void FakePlatform::Buffer::Send(std::span<const uint8_t> bytes) {
  platform_.sent_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ++platform_.output_sends;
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

size_t FakePlatform::ReadEnd() const {
  return input_reads.empty() ? input.size() : std::min(input_read_end_, input.size());
}

std::span<const uint8_t> FakePlatform::UntakenReadBytes() const {
  const size_t end = ReadEnd();
  const size_t start = std::min(input_position_, end);
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(input.data()) + start, end - start);
}

void FakePlatform::WatchInputAtHand() {
  const std::span<const uint8_t> bytes = UntakenReadBytes();
  at_hand_.next = bytes.data();
  at_hand_.end = bytes.data() + bytes.size();
}

void FakePlatform::WatchTake(size_t count) {
  // Against what StandardInputAtHand would give now (through the hook, so
  // a platform made from this one that narrows the bytes narrows this too).
  WatchInputAtHand();
  if (count > static_cast<size_t>(at_hand_.end - at_hand_.next)) throw TakenPastRead{};
  input_position_ += count;
  // The base moves `next` on by `count` from here.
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

std::optional<std::string_view> FakePlatform::EnvironmentValue(std::string_view name) const {
  for (const std::string& entry : environment) {
    std::string_view text = entry;
    if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') {
      return text.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

std::string FakePlatform::Row(int row) const {
  std::string text;
  for (int column = 1; column <= screen_.Width(); ++column) {
    text.push_back(static_cast<char>(screen_.At(row, column).character));
  }
  return text;
}

}  // namespace varnhold
