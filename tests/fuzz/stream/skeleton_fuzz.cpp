// Skeleton payloads: decode, and a decoded set must survive encoding and decoding again
// with its users and timestamp.
#include "tests/fuzz/stream/fuzz_decode.h"
#include "tracking/stream/stream_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velkora;
  uint64_t timestamp = 0;
  auto set = fuzz::Decode<SkeletonDataDecompressor, SkeletonData>({data, size}, timestamp);
  if (!set) return 0;
  fuzz::Require(set->Timestamp() == timestamp);
  const std::vector<uint8_t> again = CompressSkeletonData(*set);
  uint64_t timestamp2 = 0;
  auto decoded = fuzz::Decode<SkeletonDataDecompressor, SkeletonData>(again, timestamp2);
  fuzz::Require(decoded && timestamp2 == timestamp && decoded->NumUsers() == set->NumUsers());
  for (int i = 0; i < set->NumUsers(); ++i)
    fuzz::Require(decoded->Skeletons()[static_cast<size_t>(i)]->ID() ==
                  set->Skeletons()[static_cast<size_t>(i)]->ID());
  return 0;
}
