// A recording of any bytes: read whole or refused with std::runtime_error, never a crash,
// an overrun, a leak or an allocation beyond the payload limit.
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "sim/sensorbox/recording.h"
#include "tracking/stream/stream_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    for (const auto& m : sensorbox::ReadRecording(in, "input"))
      if (m.payload.size() > static_cast<size_t>(velkora::kMaxPayloadBytes)) std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
