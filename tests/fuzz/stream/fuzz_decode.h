#pragma once
// Shared body of the payload decoder fuzz targets: decode one input and check what a decoder
// promises whatever the bytes are. The errors a bad payload may raise are caught; anything
// else escapes and is a finding, as are crashes, overruns, leaks and undefined behaviour.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>

#include "tracking/stream/binary_io.h"

namespace velkora::fuzz {

// Stops the run when an invariant does not hold.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

// Decodes bytes with Decoder; returns the container (none when the payload was rejected).
template <class Decoder, class Data>
std::shared_ptr<Data> Decode(std::span<const uint8_t> bytes, uint64_t& timestamp) {
  std::shared_ptr<Data> data = std::make_shared<Data>();  // must be cleared by the decoder
  timestamp = 12345;
  try {
    Decoder().Decompress(bytes, data, timestamp);
  } catch (const EndOfStreamError&) {
    return nullptr;
  } catch (const std::out_of_range&) {
    return nullptr;
  } catch (const std::invalid_argument&) {
    return nullptr;
  }
  // An empty payload gives no container and timestamp 0; any other accepted one a container.
  Require(bytes.empty() ? (!data && timestamp == 0) : data != nullptr);
  return data;
}

}  // namespace velkora::fuzz
