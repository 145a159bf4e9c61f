/*
 * Plays the machine from scripted members and records what the program did to it. When the input
 * buffer runs dry, ReceiveInput copies one read out of `input`, and finds its place from how much
 * of the last copy is still untaken. Output gathers in storage_ until Send appends it to sent_, so
 * Output joins the two.
 */
#include "platform/fake_platform.h"

namespace varnhold {

FakePlatform::FakePlatform(int rows, int width) : screen_(rows, width) {
  SetLentOutputSize(32);
}

void FakePlatform::SetLentOutputSize(size_t size) {
  // Clamped because first() past the end of the array is undefined: 400 gives 256.
  output_.UseStorage(std::span(storage_).first(std::min(size, kLentOutputSize)));
}

std::string FakePlatform::Output() const {
  const std::span<const uint8_t> held = output_.Held();
  return sent_ + std::string(reinterpret_cast<const char*>(held.data()), held.size());
}

void FakePlatform::ClearOutput() {
  // The flush empties the held bytes through Send, which counts a send; the saved count is put
  // back so that clearing adds none.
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

// Bytes at hand are read but not taken: after a read of 4 from position 0 with 1 left, the next is
// at 0 + 4 - 1 = 3.
size_t FakePlatform::InputPosition() const {
  const std::span<const uint8_t> at_hand = input_buffer_.AtHand();
  return read_start_ + read_bytes_.size() - at_hand.size();
}

StandardInputRead FakePlatform::ReceiveInput() {
  const size_t position = InputPosition();
  if (position >= input.size()) {
    if (input_failure) return *input_failure;
    return StandardInputRead{};
  }
  // The next read: its scripted size, or the rest.
  const size_t rest = input.size() - position;
  // The rest is at least 1 here, so the bounds are in order, and a scripted 0 still brings one
  // byte.
  const size_t size = input_reads_made < input_reads.size()
                          ? std::clamp<size_t>(input_reads[input_reads_made], 1, rest)
                          : rest;
  ++input_reads_made;
  read_bytes_.assign(input, position, size);
  read_start_ = position;
  const std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t*>(read_bytes_.data()),
                                       read_bytes_.size()};
  StandardInputRead read;
  read.status = StandardInputRead::Status::kByte;
  read.byte = bytes[0];
  input_buffer_.Hold(bytes.subspan(1));
  return read;
}

std::optional<std::string_view> FakePlatform::EnvironmentValue(std::string_view name) const {
  for (const std::string& entry : environment) {
    std::string_view text = entry;
    // The strict size test makes the index valid, and the '=' keeps PATH from matching PATHEXT=x.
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
