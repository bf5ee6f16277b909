/*
 * Checks Texture2D's pixel storage without a GL context: raw bytes in three formats are decoded to
 * RGBA, and pixels written through the setters are read back. Bad input must leave a usable
 * texture, and the version must grow across an edit and Apply.
 */
#include "platform/render/texture.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/log.h"

namespace cr {
namespace {

struct FormatCase {
  TextureFormat format;
  std::vector<uint8_t> bytes;  // one pixel
  Color32 expected;
};

class TextureFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TextureFormats, RawBytesBecomeRgba) {
  Texture2D tex(1, 1, GetParam().format);
  ASSERT_TRUE(tex.LoadRawTextureData(GetParam().bytes));
  EXPECT_EQ(tex.GetPixel32(0, 0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texture2D, TextureFormats,
    ::testing::Values(FormatCase{TextureFormat::RGB24, {10, 20, 30}, {10, 20, 30, 255}},
                      FormatCase{TextureFormat::RGBA32, {10, 20, 30, 40}, {10, 20, 30, 40}},
                      // alpha first: a, r, g, b
                      FormatCase{TextureFormat::ARGB32, {40, 10, 20, 30}, {10, 20, 30, 40}}));

TEST(Texture2D, WrongByteCountChangesNothingAndIsLogged) {
  LogCapture log;
  Texture2D tex(2, 1, TextureFormat::RGB24);
  tex.SetPixel32(0, 0, {1, 2, 3, 4});
  // Two RGB24 pixels need 2 x 1 x 3 = 6 bytes, so five must be refused whole, leaving even the
  // alpha of 4 set above.
  std::vector<uint8_t> bytes(5);
  EXPECT_FALSE(tex.LoadRawTextureData(bytes));
  EXPECT_EQ(tex.GetPixel32(0, 0), Color32(1, 2, 3, 4));
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

TEST(Texture2D, RowZeroIsTheBottomAndOutsideReadsClear) {
  Texture2D tex(2, 2);
  std::vector<Color32> px = {{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255}, {4, 0, 0, 255}};
  ASSERT_TRUE(tex.SetPixels32(px));
  // Pixels run row by row, index = y * width + x: (1, 0) is element 1 and (0, 1) is element 2.
  EXPECT_EQ(tex.GetPixel32(1, 0).r, 2);
  EXPECT_EQ(tex.GetPixel32(0, 1).r, 3);
  EXPECT_EQ(tex.GetPixel32(2, 0), Color32(0, 0, 0, 0));
  tex.SetPixel32(-1, 5, {9, 9, 9, 9});  // ignored
  EXPECT_EQ(tex.GetPixels32(), px);
}

TEST(Texture2D, ApplyBumpsTheVersionForUpload) {
  Texture2D tex(4, 4);
  uint64_t v = tex.version();
  tex.SetPixel(0, 0, Color::red());
  tex.Apply();
  EXPECT_GT(tex.version(), v);
}

TEST(Texture2D, AbsurdSizesAreRefused) {
  LogCapture log;
  // Ten billion pixels; a constructor cannot return false, so the refusal shows as a 1 x 1
  // texture.
  Texture2D tex(100000, 100000);
  EXPECT_EQ(tex.width(), 1);
  EXPECT_EQ(tex.height(), 1);
  EXPECT_FALSE(tex.Resize(0, 4));
  EXPECT_FALSE(tex.Resize(-3, 4));
  EXPECT_TRUE(tex.Resize(640, 480, TextureFormat::ARGB32));
  // One element per pixel, not per byte.
  EXPECT_EQ(tex.rgba().size(), 640u * 480u);
}

}  // namespace
}  // namespace cr
