// A game recording of any bytes: read whole or refused with a RecordingError, never a
// crash, an overrun, a leak or an allocation beyond the payload limit.
#include <cstdint>
#include <sstream>
#include <string>

#include "app/replay/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const cr::replay::Recording r = cr::replay::ReadRecording(in, "input");
    // What was read writes back as a file that reads again.
    std::istringstream again(cr::replay::EncodeRecording(r));
    cr::replay::ReadRecording(again, "again");
  } catch (const cr::replay::RecordingError&) {
  }
  return 0;
}
