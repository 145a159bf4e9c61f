#include "platform/platform.h"

namespace varnhold {

void OutputBuffer::Flush() {
  if (next_ == start_) return;
  Send({start_, next_});
  next_ = start_;
}

void OutputBuffer::UseStorage(std::span<uint8_t> storage) {
  Flush();
  start_ = storage.data();
  next_ = start_;
  end_ = start_ + storage.size();
}

// Out of line: Write's every call would otherwise keep its registers across
// this rare one.
void OutputBuffer::WritePastRoom(std::span<const uint8_t> bytes) {
  Flush();
  if (bytes.size() > static_cast<size_t>(end_ - next_)) {
    Send(bytes);
    return;
  }
  std::memcpy(next_, bytes.data(), bytes.size());
  next_ += bytes.size();
}

}  // namespace varnhold
