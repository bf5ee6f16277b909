// Gestures payloads: decode any bytes without a crash, an overrun or a leak; what a payload
// was read as is written back byte for byte.
#include <algorithm>
#include <vector>

#include "tests/fuzz/stream/fuzz_decode.h"
#include "tracking/stream/stream_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t timestamp = 0;
  const auto decoded =
      velkora::fuzz::Decode<velkora::GestureDataDecompressor, velkora::GestureData>({data, size},
                                                                                    timestamp);
  if (!decoded) return 0;
  const std::vector<uint8_t> again = velkora::CompressGestureData(*decoded);
  velkora::fuzz::Require(again.size() <= size && std::equal(again.begin(), again.end(), data));
  return 0;
}
