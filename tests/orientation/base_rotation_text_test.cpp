/*
 * Checks that a quaternion comes back bit for bit from its Base64 text, and that malformed text
 * raises BaseRotationFormatError.
 */
#include "orientation/base_rotation_text.h"

#include <gtest/gtest.h>

#include <string>

namespace cr::orientation {
namespace {

TEST(BaseRotationText, RoundTripIsTwentyFourCharactersOfBase64) {
  const Quat q = Euler(10, 90, -5);
  const std::string text = EncodeBaseRotation(q);
  // Four 4-byte floats make 16 bytes: five groups of three give 20 characters, and the leftover
  // byte gives two more plus "==".
  EXPECT_EQ(text.size(), 24u);
  EXPECT_EQ(text.substr(22), "==");
  const Quat back = DecodeBaseRotation(text);
  EXPECT_EQ(back.x, q.x);
  EXPECT_EQ(back.y, q.y);
  EXPECT_EQ(back.z, q.z);
  EXPECT_EQ(back.w, q.w);
  // The identity: x, y, z zero, w = 1.0f (0x3F800000, little-endian 00 00 80 3F).
  EXPECT_EQ(EncodeBaseRotation(kIdentity), "AAAAAAAAAAAAAAAAAACAPw==");
}

TEST(BaseRotationText, TextsThatDoNotDecodeAreFormatErrors) {
  // The first two are too short; the other three have 24 characters but hold a misplaced "=" or
  // characters outside the alphabet.
  for (const char* text : {"AAAA", "AAAAAAAAAAAAAAAAAACAP", "AAAAAAAAAAAAAAAAAACAP!==",
                           "AAAAAAAAAAAA=AAAAACAPw==", "not base64 at all!!!!!!!"}) {
    EXPECT_THROW(DecodeBaseRotation(text), BaseRotationFormatError) << text;
  }
}

}  // namespace
}  // namespace cr::orientation
