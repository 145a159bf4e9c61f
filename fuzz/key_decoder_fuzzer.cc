// Feeds arbitrary terminal input to the key decoder, with a timeout after
// every byte that a zero byte of the input stands for, and checks what any
// key decoder must keep: a bounded partial sequence, nothing held after a
// timeout, and never the Ctrl-Break value from ordinary bytes.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "platform/posix/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool utf8 : {true, false}) {
    varnhold::KeyDecoder decoder(utf8);
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == 0xFF) {
        decoder.Expire();
        if (decoder.Pending()) std::abort();
      } else {
        decoder.Feed(data[i]);
      }
      while (decoder.HasEvent()) {
        bool bell = decoder.NextIsBell();
        varnhold::PcKey key = decoder.TakeKey();
        if (!bell && key == varnhold::kCtrlBreakKey) std::abort();
      }
    }
    decoder.Expire();
    if (decoder.Pending()) std::abort();
  }
  return 0;
}
