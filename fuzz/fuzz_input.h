// What the fuzz targets share: the input read as a stream of choices, and
// the mark for checking code that should not steer the fuzzer.
#ifndef VARNHOLD_FUZZ_FUZZ_INPUT_H_
#define VARNHOLD_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

// An oracle's own loops carry no coverage counters or comparison traces:
// they would slow every run and guide the fuzzer by the checker's branches
// rather than by the code under test.
#define ORACLE __attribute__((no_sanitize("coverage"), noinline))

namespace varnhold {

// The fuzzer's bytes, taken one choice at a time; past the end every byte
// reads as 0, so a short input is still a whole run.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A number from low to high, both included.
  int In(int low, int high) { return low + Byte() % (high - low + 1); }
  // Up to `count` bytes, fewer where the input ends.
  std::string Bytes(size_t count) {
    std::string out;
    for (size_t i = 0; i < count && !Empty(); ++i) out.push_back(static_cast<char>(Byte()));
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace varnhold

#endif  // VARNHOLD_FUZZ_FUZZ_INPUT_H_
