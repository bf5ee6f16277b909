/*
 * Moves tightly packed RGBA pictures between memory and PNG files through stb, and reads single
 * pixels with a bounds check.
 */
#include "platform/render/image_file.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstring>

#include "platform/core/log.h"

namespace cr {

RgbaImage::Px RgbaImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  // In a picture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
  const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

bool WritePng(const std::string& path, const RgbaImage& image) {
  // stb gets only a raw pointer, so a short buffer would be read past its end.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
    LogError("Screenshot: bad picture size {} x {}", image.width, image.height);
    return false;
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(),
                      image.width * 4)) {
    LogError("Screenshot: cannot write {}", path);
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, RgbaImage& image) {
  int w = 0, h = 0, n = 0;
  // The last 4 forces RGBA output, whatever channel count the file reports in n.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return false;
  image.width = w;
  image.height = h;
  image.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace cr
