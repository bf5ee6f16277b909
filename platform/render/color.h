/*
 * Holds colours as floats for blending and arithmetic, and as bytes for compact storage. Going
 * from bytes to floats is implicit, while going to bytes is explicit because it clamps and rounds.
 * The two types refer to each other, so the constructor from Color32 is only declared in Color and
 * is defined once Color32 is complete.
 */
#pragma once
// Colours as the scenes use them: floating-point RGBA (0..1) and 8-bit RGBA.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/vec4.hpp>

namespace cr {

struct Color32;

struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1.0f)
      : r(red), g(green), b(blue), a(alpha) {}
  inline Color(const Color32& c);

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }

  // Component-wise blend, t clamped to [0, 1].
  static Color Lerp(const Color& a, const Color& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
  }

  glm::vec4 vec() const { return {r, g, b, a}; }
  // Compares the floats exactly, so colours that differ only by rounding are unequal.
  friend bool operator==(const Color&, const Color&) = default;
  // Alpha is scaled along with the colour. None of these operators clamp, so results may leave
  // 0..1 until ToByte limits them.
  friend Color operator*(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
  friend Color operator*(const Color& x, const Color& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
  }
  friend Color operator+(const Color& x, const Color& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
  }
};

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;

  constexpr Color32() = default;
  constexpr Color32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
      : r(red), g(green), b(blue), a(alpha) {}
  explicit Color32(const Color& c)
      : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

  // Rounds to the nearest step: 0.5 gives 127.5 and becomes 128. The two checks come first because
  // a value outside the byte range would wrap in the cast.
  static uint8_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
  }
  friend bool operator==(const Color32&, const Color32&) = default;
};

// Dividing by 255 maps 255 to exactly 1, and ToByte returns each byte unchanged after the round
// trip.
inline Color::Color(const Color32& c)
    : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

}  // namespace cr
