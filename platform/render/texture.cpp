/*
 * Keeps a texture's pixels in memory as 8-bit RGBA and converts incoming data to that layout. The
 * whole-picture writers check the count before touching anything, so a refused call leaves the old
 * picture whole. Writing pixels does not raise the version; Apply() must follow for the change to
 * be noticed, while Resize raises it by itself.
 */
#include "platform/render/texture.h"

#include <atomic>

#include "platform/core/log.h"

namespace cr {
namespace {
std::atomic<uint64_t> g_nextTextureId{1};

bool ValidSize(int w, int h) {
  return w > 0 && h > 0 && w <= Texture2D::kMaxSize && h <= Texture2D::kMaxSize;
}
}  // namespace

// Counts the bytes of incoming raw data; the stored pixels have four channels whatever the format.
int BytesPerPixel(TextureFormat format) { return format == TextureFormat::RGB24 ? 3 : 4; }

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipmap)
    : format_(format), mipmap_(mipmap), id_(g_nextTextureId++) {
  // A refused size falls back to one clear pixel, so a texture never ends up without pixels.
  if (!Resize(width, height, format)) Resize(1, 1, format);
}

bool Texture2D::Resize(int width, int height, TextureFormat format) {
  // Checked before any field changes, so a refused resize keeps size, format and picture.
  if (!ValidSize(width, height)) {
    LogError("Texture2D: refused size {} x {}", width, height);
    return false;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Color32(0, 0, 0, 0));
  ++version_;
  return true;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color32(0, 0, 0, 0);
  // Rows follow each other without gaps: in a texture 10 wide, (3, 2) is entry 2 * 10 + 3 = 23.
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Texture2D::SetPixel32(int x, int y, const Color32& c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

void Texture2D::SetPixel(int x, int y, const Color& c) { SetPixel32(x, y, Color32(c)); }

bool Texture2D::SetPixels32(std::span<const Color32> pixels) {
  if (pixels.size() != pixels_.size()) {
    LogError("Texture2D: {} pixels given for a {} x {} texture", pixels.size(), width_, height_);
    return false;
  }
  pixels_.assign(pixels.begin(), pixels.end());
  return true;
}

bool Texture2D::SetPixels(std::span<const Color> pixels) {
  if (pixels.size() != pixels_.size()) {
    LogError("Texture2D: {} pixels given for a {} x {} texture", pixels.size(), width_, height_);
    return false;
  }
  for (size_t i = 0; i < pixels.size(); ++i) pixels_[i] = Color32(pixels[i]);
  return true;
}

bool Texture2D::LoadRawTextureData(std::span<const uint8_t> bytes) {
  const size_t bpp = static_cast<size_t>(BytesPerPixel(format_));
  // Rows must be packed without padding: 4 x 2 pixels take 24 bytes as RGB24 and 32 in the other
  // formats.
  if (bytes.size() != pixels_.size() * bpp) {
    LogError("Texture2D: {} bytes given for a {} x {} texture of {} bytes per pixel", bytes.size(),
             width_, height_, bpp);
    return false;
  }
  const uint8_t* p = bytes.data();
  for (auto& px : pixels_) {
    switch (format_) {
      case TextureFormat::RGB24:
        // The data carries no alpha, so the pixel is made opaque.
        px = Color32(p[0], p[1], p[2], 255);
        break;
      case TextureFormat::RGBA32:
        px = Color32(p[0], p[1], p[2], p[3]);
        break;
      case TextureFormat::ARGB32:
        px = Color32(p[1], p[2], p[3], p[0]);
        break;
    }
    p += bpp;
  }
  return true;
}

}  // namespace cr
