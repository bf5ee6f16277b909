// WAV reading must refuse or accept any bytes without reading outside them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  if (auto clip = cr::AudioClip::ParseWav(bytes, &error)) {
    volatile float len = clip->length();
    (void)len;
  }
  return 0;
}
