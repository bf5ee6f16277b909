// Gestures payloads: decode any bytes without a crash, an overrun or a leak.
#include "tests/fuzz/stream/fuzz_decode.h"
#include "tracking/stream/stream_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t timestamp = 0;
  velkora::fuzz::Decode<velkora::GestureDataDecompressor, velkora::GestureData>({data, size},
                                                                                timestamp);
  return 0;
}
