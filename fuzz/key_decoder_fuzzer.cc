// Feeds arbitrary terminal input to the key decoder and checks that the
// keys do not depend on how the input was split into reads.
//
// A byte 0xFF of the input stands for the escape delay running out
// (Expire); every other byte is fed as typed. The input is decoded twice
// for each character set: once a byte per read, taking the keys after
// every byte, and once in reads of sizes drawn from the input itself,
// taking the keys only after each read. Both runs must give the same keys
// and bells in the same order; and after a timeout nothing may be held, and
// no ordinary byte may give the break key's word (0).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/posix/glyphs.h"
#include "platform/posix/key_decoder.h"

namespace {

constexpr uint8_t kTimeout = 0xFF;
using Events = std::vector<varnhold::KeyDecoder::Event>;

void Fail(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

void TakeAll(varnhold::KeyDecoder& decoder, Events& events) {
  while (decoder.HasEvent()) {
    varnhold::KeyDecoder::Event event = decoder.TakeEvent();
    if (!event.bell && event.key == varnhold::kCtrlBreakKey) Fail("the break key from a byte");
    events.push_back(event);
  }
}

void Give(varnhold::KeyDecoder& decoder, uint8_t byte) {
  if (byte == kTimeout) {
    decoder.Expire();
    if (decoder.Pending()) Fail("a sequence still held after the timeout");
  } else {
    decoder.Feed(byte);
  }
}

// Read sizes from 1 to 64 bytes: fewer keys than the decoder's event limit
// come out of one read, so taking them per read loses none.
Events DecodeInReads(const varnhold::GlyphSet& glyphs, const uint8_t* data, size_t size) {
  varnhold::KeyDecoder decoder(glyphs);
  Events events;
  uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(size);
  for (size_t i = 0; i < size; ++i) state = state * 31 + data[i];
  size_t at = 0;
  while (at < size) {
    state = state * 1103515245u + 12345u;
    size_t read = 1 + (state >> 16) % 64;
    for (size_t end = std::min(size, at + read); at < end; ++at) Give(decoder, data[at]);
    TakeAll(decoder, events);
  }
  Give(decoder, kTimeout);
  TakeAll(decoder, events);
  return events;
}

Events DecodeByteByByte(const varnhold::GlyphSet& glyphs, const uint8_t* data, size_t size) {
  varnhold::KeyDecoder decoder(glyphs);
  Events events;
  for (size_t i = 0; i < size; ++i) {
    Give(decoder, data[i]);
    TakeAll(decoder, events);
  }
  Give(decoder, kTimeout);
  TakeAll(decoder, events);
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const varnhold::GlyphSet kSets[] = {varnhold::GlyphSet::Utf8(),
                                             varnhold::GlyphSet::Ascii()};
  for (const varnhold::GlyphSet& glyphs : kSets) {
    if (DecodeByteByByte(glyphs, data, size) != DecodeInReads(glyphs, data, size)) {
      Fail("the keys depend on the split of the input into reads");
    }
  }
  return 0;
}
