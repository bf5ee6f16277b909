/*
 * Draws the surface textures from arithmetic alone, so the same name and size give the same
 * picture on each run. Generate picks a pattern by name and calls it once per pixel with u and v
 * between 0 and 1; the pattern returns a colour as floats, which Byte turns into 8-bit channels.
 * The patterns share Hash for choices per cell, Noise for smooth variation and Fractal for layered
 * detail. Fixed seeds keep their random choices apart.
 */
#include "tools/texgen/patterns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace texgen {
namespace {

struct Rgb {
  float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

// A hash of a lattice point to 0..1.
float Hash(int x, int y, int seed) {
  // Unsigned arithmetic is needed here: the products overflow and must wrap.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits are kept because a float holds each such integer exactly.
  return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0xFFFFFF);
}

// Smooth value noise over a lattice of `period` cells across the tile, wrapping at its
// edges; u, v in 0..1.
float Noise(float u, float v, int period, int seed) {
  const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto at = [&](int i, int j) {
    // The double modulo also wraps negative indices: with period 8, 8 becomes 0 and -1 becomes 7.
    return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
  };
  // Smoothstep weights have zero slope at both ends, which hides the lattice lines; 0.25 becomes
  // about 0.156.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return top + (bottom - top) * sy;
}

// Octaves of noise, 0..1.
float Fractal(float u, float v, int period, int octaves, int seed) {
  float sum = 0, weight = 0, amplitude = 1;
  for (int o = 0; o < octaves; ++o) {
    // Doubling the period keeps a whole number of cells across the tile, so each octave still
    // wraps. Period 4 with four octaves uses 4, 8, 16 and 32 cells.
    sum += Noise(u, v, period << o, seed + o) * amplitude;
    weight += amplitude;
    amplitude *= 0.5f;
  }
  // Dividing by the summed amplitudes, 1.875 for four octaves, keeps the result in 0..1.
  return sum / weight;
}

// Grass: patches of lighter and darker green with fine blades.
Rgb Ground(float u, float v) {
  const Rgb dark{0.24f, 0.45f, 0.20f}, light{0.45f, 0.70f, 0.32f};
  Rgb c = Mix(dark, light, Fractal(u, v, 4, 4, 11));
  // A quarter of v stretches the noise into streaks four times as long as they are wide; the small
  // inner noise bends them.
  const float blades = Noise(u, v * 0.25f + Noise(u, v, 8, 3) * 0.02f, 96, 5);
  return Scale(c, 0.82f + 0.3f * blades);
}

// A sandy track with pebbles.
Rgb Road(float u, float v) {
  const Rgb sand{0.70f, 0.60f, 0.42f};
  Rgb c = Scale(sand, 0.85f + 0.25f * Fractal(u, v, 8, 3, 21));
  // Pebbles: one in some cells of a 12 x 12 grid, lighter or darker than the sand.
  const int cells = 12;
  const float x = u * cells, y = v * cells;
  const int cx = static_cast<int>(x), cy = static_cast<int>(y);
  if (Hash(cx, cy, 31) < 0.55f) {
    // Only the pixel's own cell is looked up, so the centre keeps to the middle half of the cell,
    // and a pebble of radius 0.15 to 0.27 lies wholly or almost wholly inside it.
    const float px = static_cast<float>(cx) + 0.25f + 0.5f * Hash(cx, cy, 32);
    const float py = static_cast<float>(cy) + 0.25f + 0.5f * Hash(cx, cy, 33);
    const float radius = 0.15f + 0.12f * Hash(cx, cy, 34);
    const float d = std::hypot(x - px, y - py);
    if (d < radius) {
      const float tone = Hash(cx, cy, 35) < 0.5f ? 0.7f : 1.2f;
      // Shading falls to three quarters at the rim: a light pebble goes from 1.2 in the middle to
      // 0.9.
      c = Scale(c, tone * (1.0f - 0.25f * d / radius));
    }
  }
  return c;
}

// Water with ripples across it.
Rgb Water(float u, float v) {
  const Rgb deep{0.12f, 0.35f, 0.72f}, crest{0.55f, 0.75f, 0.97f};
  const float warp = Fractal(u, v, 4, 2, 41);
  // Six whole waves fit along v, so the ripples meet at the tile's edge; the warp shifts them by
  // up to one and a half waves.
  const float wave = 0.5f + 0.5f * std::sin(6.2831853f * (v * 6 + warp * 1.5f));
  // The sixth power narrows the crests: a wave of 0.5 drops to about 0.016. The weights 0.8 and
  // 0.2 keep the mix within 0..1.
  return Mix(deep, crest, std::pow(wave, 6.0f) * 0.8f + Fractal(u, v, 8, 2, 43) * 0.2f);
}

// Planks along u with grain and dark seams.
Rgb Wood(float u, float v) {
  const Rgb dark{0.36f, 0.22f, 0.11f}, light{0.62f, 0.42f, 0.24f};
  const int planks = 4;
  const float y = v * planks;
  // v of 0.6 gives y 2.4: plank 2, 0.4 of the way across it.
  const int plank = static_cast<int>(y);
  const float inPlank = y - static_cast<float>(plank);
  const float grain =
      0.5f + 0.5f * std::sin(6.2831853f * (inPlank * 3 + Noise(u, v, 4, 51 + plank) * 2));
  // The three weights add up to 1, so the mix never goes past the light colour; the hash gives
  // each plank its own tone.
  Rgb c = Mix(dark, light, 0.35f + 0.4f * grain + 0.25f * Hash(plank, 0, 52));
  // Butt joints at a different place on each plank, and the seams between planks.
  const float joint = std::fmod(u + Hash(plank, 1, 53), 1.0f);
  if (inPlank < 0.06f || inPlank > 0.94f || joint < 0.012f) c = Scale(c, 0.45f);
  return c;
}

// Bricks of grey stone in mortar, each a shade of its own.
Rgb Stone(float u, float v) {
  const Rgb mortar{0.42f, 0.41f, 0.39f}, rock{0.62f, 0.62f, 0.64f};
  const int rows = 4, columns = 2;
  const float y = v * rows;
  const int row = static_cast<int>(y);
  const float x = u * columns + (row % 2 ? 0.5f : 0.0f);
  // Odd rows are shifted by half a brick, and the modulo joins the brick cut by the tile's edge:
  // in row 1, u of 0.9 gives x 2.3 and column 0, the same as u of 0.1, so both halves share a
  // shade.
  const int column = static_cast<int>(std::floor(x)) % columns;
  const float fx = x - std::floor(x), fy = y - static_cast<float>(row);
  const float rough = Fractal(u, v, 8, 3, 61);
  // Bricks are half a tile wide and a quarter high, so 0.03 and 0.06 give joints of equal
  // thickness.
  if (fx < 0.03f || fx > 0.97f || fy < 0.06f || fy > 0.94f)
    return Scale(mortar, 0.8f + 0.3f * rough);
  const float shade = 0.8f + 0.35f * Hash(column, row, 62);
  return Scale(rock, shade * (0.8f + 0.3f * rough));
}

uint8_t Byte(float v) {
  // Without the clamp a value of 1.2 would become 306 and wrap to 50 in the byte.
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

const std::vector<std::string>& TextureNames() {
  // A name added here also needs its line in Generate, or its image comes back empty.
  static const std::vector<std::string> kNames = {"ground", "road", "water", "wood", "stone"};
  return kNames;
}

cr::RgbaImage Generate(const std::string& name, int size) {
  std::function<Rgb(float, float)> pattern;
  if (name == "ground") pattern = Ground;
  if (name == "road") pattern = Road;
  if (name == "water") pattern = Water;
  if (name == "wood") pattern = Wood;
  if (name == "stone") pattern = Stone;
  cr::RgbaImage img;
  // An unknown name or a size of 0 or less returns the image without any pixels set.
  if (!pattern || size <= 0) return img;
  img.width = img.height = size;
  img.pixels.resize(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Sampling at pixel centres keeps u and v strictly between 0 and 1, so the cell, plank and
      // row indices stay in range. At size 256 the first is about 0.002 and the last 0.998.
      const Rgb c = pattern((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                            (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
      uint8_t* p = &img.pixels[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = Byte(c.r);
      p[1] = Byte(c.g);
      p[2] = Byte(c.b);
      p[3] = 255;
    }
  }
  return img;
}

}  // namespace texgen
