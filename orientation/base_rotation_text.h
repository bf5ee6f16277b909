#pragma once
// The stored form of the room base rotation: the quaternion's x, y, z and w as IEEE-754
// binary32 little-endian (16 bytes), written as standard Base64 text with padding
// (24 characters). An empty text means that none is stored.

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/math.h"

namespace cr::orientation {

// A stored text that is not Base64 or holds fewer than 16 bytes.
class BaseRotationFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string EncodeBaseRotation(Quat rotation);
// Throws BaseRotationFormatError; the empty text is not decoded (callers test for it first).
Quat DecodeBaseRotation(std::string_view text);

}  // namespace cr::orientation
