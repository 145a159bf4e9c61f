// Fuzz target for the whole program on the in-memory machine: any bytes as
// redirected standard input, or as typed keys on the screen, must end the
// run normally or with a report, never with a crash or a read out of bounds.
//
// The first byte chooses the mode; the rest is the input. Built with
// -DVARNHOLD_FUZZ=ON under clang (see CMakeLists.txt).
#include <cstddef>
#include <cstdint>

#include "platform/fake_platform.h"
#include "program/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  varnhold::FakePlatform fake;
  const bool typed = (data[0] & 1) != 0;
  fake.input_is_console = typed;
  fake.output_is_console = (data[0] & 2) != 0;
  if (typed) {
    // Two bytes a key: the firmware word of a PC key.
    for (size_t i = 1; i + 1 < size; i += 2) {
      fake.keys.push_back(static_cast<varnhold::PcKey>(data[i] | data[i + 1] << 8));
    }
  } else {
    fake.input.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }
  try {
    varnhold::RunProgram(fake);
  } catch (const varnhold::FakePlatform::KeysExhausted&) {
    // The typed keys ran out before the dialogue ended: a normal outcome.
  }
  return 0;
}
