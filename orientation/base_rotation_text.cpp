/*
 * Converts a quaternion to Base64 text and back. Encoding writes the four floats into a byte
 * buffer and turns each three bytes into four characters; decoding undoes both steps and throws on
 * malformed or short text. Both directions share the alphabet and the byte helpers, so a change to
 * either also changes how texts already stored are read.
 */
#include "orientation/base_rotation_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace cr::orientation {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBytes = 16;

// Shifting fixes the byte order whatever the machine's own: 1.0f has the bits 0x3F800000 and is
// written as 00 00 80 3F.
void PutFloat(float value, uint8_t* out) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

float GetFloat(const uint8_t* in) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(in[i]) << (8 * i);
  return std::bit_cast<float>(bits);
}

// The position in the alphabet is the value: 'A' is 0, 'a' is 26, '/' is 63. Other characters, '='
// among them, give -1.
int Sextet(char c) {
  const size_t at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::vector<uint8_t> FromBase64(std::string_view text) {
  // An empty text passes this test and yields no bytes; DecodeBaseRotation then rejects it as too
  // short.
  if (text.size() % 4 != 0) throw BaseRotationFormatError("base rotation: not Base64 text");
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::array<int, 4> v{};
    int padding = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding is accepted only in the last two places of the final group.
      if (c == '=' && last && k >= 2) {
        ++padding;
        v[k] = 0;
        continue;
      }
      // A character after padding is refused as well, so a final group \"AB=C\" throws.
      if (padding > 0 || (v[k] = Sextet(c)) < 0) {
        throw BaseRotationFormatError("base rotation: not Base64 text");
      }
    }
    const uint32_t block = (static_cast<uint32_t>(v[0]) << 18) |
                           (static_cast<uint32_t>(v[1]) << 12) |
                           (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
    out.push_back(static_cast<uint8_t>(block >> 16));
    // Each '=' stands for one absent byte: a group with two of them yields one byte, with one it
    // yields two.
    if (padding < 2) out.push_back(static_cast<uint8_t>(block >> 8));
    if (padding < 1) out.push_back(static_cast<uint8_t>(block));
  }
  return out;
}

}  // namespace

std::string EncodeBaseRotation(Quat rotation) {
  std::array<uint8_t, 18> bytes{};  // 16 used; two zero bytes round the last group up
  PutFloat(rotation.x, &bytes[0]);
  PutFloat(rotation.y, &bytes[4]);
  PutFloat(rotation.z, &bytes[8]);
  PutFloat(rotation.w, &bytes[12]);
  std::string text;
  // Six groups cover the 16 bytes. The last starts at byte 15 with one byte present, so it ends in
  // \"==\" and the text has 24 characters.
  for (size_t i = 0; i < kBytes; i += 3) {
    const uint32_t block = (static_cast<uint32_t>(bytes[i]) << 16) |
                           (static_cast<uint32_t>(bytes[i + 1]) << 8) | bytes[i + 2];
    const size_t present = std::min<size_t>(3, kBytes - i);
    text += kAlphabet[(block >> 18) & 63];
    text += kAlphabet[(block >> 12) & 63];
    text += present > 1 ? kAlphabet[(block >> 6) & 63] : '=';
    text += present > 2 ? kAlphabet[block & 63] : '=';
  }
  return text;
}

Quat DecodeBaseRotation(std::string_view text) {
  const std::vector<uint8_t> bytes = FromBase64(text);
  // Only a shortage is an error; bytes beyond the sixteenth are ignored.
  if (bytes.size() < kBytes) {
    throw BaseRotationFormatError("base rotation: " + std::to_string(bytes.size()) +
                                  " bytes, 16 needed");
  }
  const float x = GetFloat(&bytes[0]);
  const float y = GetFloat(&bytes[4]);
  const float z = GetFloat(&bytes[8]);
  const float w = GetFloat(&bytes[12]);
  // The constructor takes w first, although the stored form has it last.
  return Quat(w, x, y, z);
}

}  // namespace cr::orientation
