#pragma once
// Textures made from pixel data. The pixels live on the CPU as 8-bit RGBA, rows from the
// bottom up (row 0 is the bottom of the picture); the window's renderer uploads them when
// Apply() has bumped the version. Headless runs keep and read the same pixels.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/render/color.h"

namespace cr {

// The byte layouts pixel data arrives in: RGB24 (r, g, b), RGBA32 (r, g, b, a) and the
// alpha-first ARGB32 (a, r, g, b).
enum class TextureFormat { RGB24, RGBA32, ARGB32 };

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Repeat, Clamp };

int BytesPerPixel(TextureFormat format);

class Texture2D {
 public:
  // Largest accepted side; bigger requests are refused (logged) and give a 1 x 1 texture.
  static constexpr int kMaxSize = 8192;

  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32,
            bool mipmap = false);

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  bool mipmap() const { return mipmap_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  FilterMode filterMode = FilterMode::Bilinear;
  WrapMode wrapMode = WrapMode::Repeat;

  // Pixel access; x, y outside the texture read as clear and writes are ignored.
  Color32 GetPixel32(int x, int y) const;
  Color GetPixel(int x, int y) const { return Color(GetPixel32(x, y)); }
  void SetPixel(int x, int y, const Color& c);
  void SetPixel32(int x, int y, const Color32& c);

  // Whole-picture writes; false (and nothing changed) when the count does not match.
  bool SetPixels32(std::span<const Color32> pixels);
  bool SetPixels(std::span<const Color> pixels);
  std::vector<Color32> GetPixels32() const { return pixels_; }

  // Raw bytes in the texture's own format, width x height pixels, bottom row first.
  // False (and nothing changed) when the byte count does not match.
  bool LoadRawTextureData(std::span<const uint8_t> bytes);

  // Changes the size (and format); the pixels become clear. False on a bad size.
  bool Resize(int width, int height, TextureFormat format);
  bool Resize(int width, int height) { return Resize(width, height, format_); }

  // Marks the pixels as final for this frame: the renderer uploads them again.
  void Apply() { ++version_; }

  std::span<const Color32> rgba() const { return pixels_; }
  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }

 private:
  std::string name_;
  int width_ = 1;
  int height_ = 1;
  TextureFormat format_;
  bool mipmap_;
  std::vector<Color32> pixels_;
  uint64_t id_;
  uint64_t version_ = 1;
};

using TexturePtr = std::shared_ptr<Texture2D>;

}  // namespace cr
