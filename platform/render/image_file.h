#pragma once
// PNG files of 8-bit RGBA pictures (rows top-down, as image files store them).

#include <cstdint>
#include <string>
#include <vector>

namespace cr {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4, first row at the top

  // The pixel at (x, y) with y counted from the top; {0,0,0,0} outside.
  struct Px {
    uint8_t r, g, b, a;
  };
  Px At(int x, int y) const;
};

// Writes the picture; false (logged) when the file cannot be written or the size is wrong.
bool WritePng(const std::string& path, const RgbaImage& image);
// Reads a PNG as RGBA; false when it cannot be read.
bool ReadPng(const std::string& path, RgbaImage& image);

}  // namespace cr
