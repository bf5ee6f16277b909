/*
 * Finds a system font, rasterizes fixed character ranges into one atlas, and uses the resulting
 * glyph table to place and wrap text. Load fills the atlas, the metrics and the table, and hands
 * out the font as const, so Layout and Wrap only read it. Both decode UTF-8 first and look glyphs
 * up through Find. Layout works in pixels internally but returns sizes in line heights, the same
 * unit Wrap takes for its width, so wrapped text can be passed on to Layout.
 */
#include "platform/render/font.h"

#include <fontconfig/fontconfig.h>
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/core/log.h"

namespace cr {

std::u32string DecodeUtf8(std::string_view s) {
  // The smallest code point allowed for each sequence length, by number of continuation bytes. It
  // rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The leading bits tell how many continuation bytes follow. A continuation byte in first
    // place, or any other invalid lead, gives -1.
    int extra = c < 0x80           ? 0
                : (c >> 5) == 0x6  ? 1
                : (c >> 4) == 0xE  ? 2
                : (c >> 3) == 0x1E ? 3
                                   : -1;
    // Checks that the whole sequence lies inside the input before the loop below reads it.
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
    char32_t cp = 0;
    if (ok) {
      cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
      // Each continuation byte adds six bits: D0 96 gives 0x10, then (0x10 << 6) | 0x16 = 0x416.
      for (int k = 1; k <= extra && ok; ++k) {
        auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        ok = (cc & 0xC0) == 0x80;
        cp = (cp << 6) | (cc & 0x3F);
      }
      ok = ok && cp >= kMin[extra] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Advances by one byte only, so a valid character right after a broken lead byte is still
      // decoded. A sequence cut off after two bytes therefore yields two replacement characters.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// Fontconfig returns the closest font, not necessarily the family asked for; language and format
// guide the match. The result is empty when the configuration, the pattern or the match fails.
std::string FindSystemFontFile(std::string_view family, std::string_view language) {
  std::string result;
  // A configuration of our own, destroyed at the end, so the lookup leaves nothing behind.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return result;
  // A string_view need not end in a null byte, so a temporary string supplies one; it lives until
  // the call returns.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
  if (!pattern) {
    FcConfigDestroy(config);
    return result;
  }
  if (!language.empty()) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(std::string(language).c_str()));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
  // Both substitutions must run before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &res);
  if (match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
      // The file name belongs to the match, so it is copied before the match is destroyed.
      result = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return result;
}

namespace {

// A run of consecutive code points: {0x400, 96} covers 0x400 to 0x45F.
struct Range {
  char32_t first;
  int count;
};
// Latin with Latin-1, Cyrillic, and the punctuation texts use (dashes, quotes, ellipsis,
// numero sign, replacement character).
constexpr Range kRanges[] = {{0x20, 95},  {0xA0, 96},  {0x400, 96}, {0x2010, 24},
                             {0x2026, 1}, {0x2116, 1}, {0xFFFD, 1}};

}  // namespace

// Returns null after logging when the file cannot be read, is not a usable font, or the atlas
// cannot be started. The file's bytes must stay in memory until the glyph loop ends, because info
// points into them; the finished font needs only the atlas and the table.
std::shared_ptr<const Font> Font::Load(const std::string& path, float pixelHeight) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LogError("Font: cannot read {}", path);
    return nullptr;
  }
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (ttf.empty() ||
      !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
    LogError("Font: {} is not a TrueType font", path);
    return nullptr;
  }
  std::shared_ptr<Font> font(new Font());
  font->path_ = path;
  font->pixelHeight_ = pixelHeight;
  float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  font->ascent_ = ascent * scale;
  // Descent is negative below the baseline, so subtracting it adds its depth: 1900 - (-500) + 0 is
  // 2400 font units before scaling.
  font->lineHeight_ = (ascent - descent + gap) * scale;

  font->atlasWidth_ = 1024;
  font->atlasHeight_ = 1024;
  font->atlas_.assign(static_cast<size_t>(font->atlasWidth_) * font->atlasHeight_, 0);
  stbtt_pack_context pc;
  if (!stbtt_PackBegin(&pc, font->atlas_.data(), font->atlasWidth_, font->atlasHeight_, 0, 1,
                       nullptr)) {
    LogError("Font: cannot start the atlas of {}", path);
    return nullptr;
  }
  std::vector<std::vector<stbtt_packedchar>> packed;
  std::vector<stbtt_pack_range> ranges;
  // Every result array gets its full size here, before the next loop hands out pointers into them.
  // They must outlive the packing and the glyph loop.
  for (const auto& r : kRanges) packed.emplace_back(static_cast<size_t>(r.count));
  for (size_t i = 0; i < std::size(kRanges); ++i) {
    stbtt_pack_range pr{};
    pr.font_size = pixelHeight;
    pr.first_unicode_codepoint_in_range = static_cast<int>(kRanges[i].first);
    pr.num_chars = kRanges[i].count;
    pr.chardata_for_range = packed[i].data();
    ranges.push_back(pr);
  }
  stbtt_PackFontRanges(&pc, ttf.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
  stbtt_PackEnd(&pc);

  const float w = static_cast<float>(font->atlasWidth_), h = static_cast<float>(font->atlasHeight_);
  for (size_t i = 0; i < std::size(kRanges); ++i) {
    for (int k = 0; k < kRanges[i].count; ++k) {
      char32_t cp = kRanges[i].first + static_cast<char32_t>(k);
      // Index 0 is the font's missing-glyph shape. Such characters stay out of the table so that
      // Find can substitute for them; the space is kept regardless.
      if (stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) == 0 && cp != 0x20) continue;
      const stbtt_packedchar& pch = packed[i][static_cast<size_t>(k)];
      if (pch.x1 <= pch.x0 && cp != 0x20 && cp != 0xA0 && pch.xadvance == 0) continue;
      Glyph g;
      g.uvMin = {pch.x0 / w, pch.y0 / h};
      g.uvMax = {pch.x1 / w, pch.y1 / h};
      // stb_truetype measures y downwards, the layout upwards, so the lower edge is -yoff2: yoff =
      // -20 and yoff2 = 4 give an offset of -4 and a height of 24. uvMin.y is still the glyph's
      // top row in the atlas, so the two run in opposite directions.
      g.offset = {pch.xoff, -pch.yoff2};
      g.extent = {pch.xoff2 - pch.xoff, pch.yoff2 - pch.yoff};
      g.advance = pch.xadvance;
      font->glyphs_[cp] = g;
    }
  }
  return font;
}

std::shared_ptr<const Font> Font::Default() {
  static std::once_flag once;
  static std::shared_ptr<const Font> font;
  // The lookup runs once even when several threads ask at the same time. A failure is kept too:
  // later calls return null without trying again.
  std::call_once(once, [] {
    std::string file = FindSystemFontFile("sans-serif", "ru");
    if (file.empty()) {
      LogError("Font: no system font with Cyrillic found; texts are not drawn");
      return;
    }
    font = Load(file);
  });
  return font;
}

// Falls back to the question mark, and to null when the font lacks that as well; callers must
// handle null.
const Font::Glyph* Font::Find(char32_t cp) const {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return &it->second;
  it = glyphs_.find(U'?');
  return it != glyphs_.end() ? &it->second : nullptr;
}

TextLayout Font::Layout(std::string_view utf8, TextAnchor anchor, TextAlignment alignment,
                        float lineSpacing) const {
  TextLayout out;
  const std::u32string text = DecodeUtf8(utf8);
  // A font without a positive line height collapses the layout to zero size instead of dividing by
  // zero.
  const float unit = lineHeight_ > 0 ? 1.0f / lineHeight_ : 0.0f;
  const float step = lineHeight_ * lineSpacing;

  // First pass: glyphs per line at pen positions, in pixels, baseline of line i at
  // -ascent - i * step.
  struct Line {
    size_t first, last;
    float width;
  };
  std::vector<Line> lines;
  Line cur{0, 0, 0};
  float pen = 0;
  int lineIndex = 0;
  // Closes the current line and starts the next at the current quad count, so a line is a range of
  // indices into out.quads. The call after the loop records the last line; empty text thus counts
  // as one line of zero width.
  auto endLine = [&] {
    cur.last = out.quads.size();
    cur.width = pen;
    lines.push_back(cur);
    cur = {out.quads.size(), 0, 0};
    pen = 0;
    ++lineIndex;
  };
  for (char32_t c : text) {
    if (c == U'\n') {
      endLine();
      continue;
    }
    // Dropping the carriage return makes a CR LF pair a single break.
    if (c == U'\r') continue;
    const Glyph* g = Find(c == U'\t' ? U' ' : c);
    if (!g) continue;
    // With an ascent of 24 and a step of 32, the second line's baseline is at -56.
    float baseline = -ascent_ - lineIndex * step;
    // Glyphs without ink, such as the space, only move the pen.
    if (g->extent.x > 0 && g->extent.y > 0) {
      GlyphQuad q;
      q.min = {pen + g->offset.x, baseline + g->offset.y};
      q.max = q.min + g->extent;
      q.uvMin = g->uvMin;
      q.uvMax = g->uvMax;
      out.quads.push_back(q);
    }
    pen += g->advance;
  }
  endLine();

  float width = 0;
  for (const auto& l : lines) width = std::max(width, l.width);
  // Line spacing affects only the gaps: three lines of height 32 at spacing 1.5 take 32 + 2 * 48 =
  // 128 pixels.
  float height = lineHeight_ + (static_cast<float>(lines.size()) - 1) * step;
  // Alignment within the block, then the anchor moves the block.
  for (const auto& l : lines) {
    // In a block 100 wide, a line of 60 moves by 20 when centred and by 40 when aligned right.
    float shift = alignment == TextAlignment::Left     ? 0
                  : alignment == TextAlignment::Center ? (width - l.width) * 0.5f
                                                       : width - l.width;
    for (size_t i = l.first; i < l.last; ++i) {
      out.quads[i].min.x += shift;
      out.quads[i].max.x += shift;
    }
  }
  // Relies on TextAnchor listing its values row by row, three to a row. Value 5 gives column 2 and
  // row 1, the right edge at middle height. The integer division is intended, so the enum's order
  // must not change.
  int a = static_cast<int>(anchor);
  float ax = (a % 3) * 0.5f * width;    // left, centre, right
  float ay = -(a / 3) * 0.5f * height;  // upper, middle, lower (block spans 0 .. -height)
  for (auto& q : out.quads) {
    q.min = (q.min - glm::vec2(ax, ay)) * unit;
    q.max = (q.max - glm::vec2(ax, ay)) * unit;
  }
  out.size = glm::vec2(width, height) * unit;
  out.lines = static_cast<int>(lines.size());
  return out;
}

namespace {
// The reverse of DecodeUtf8. It makes no range check, because Wrap passes only decoded code points
// and its own line breaks.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}
}  // namespace

// Breaks lines greedily, at spaces where possible and inside a word only when the word alone
// exceeds the limit. Existing line breaks are kept and restart the width count.
std::string Font::Wrap(std::string_view utf8, float maxWidth) const {
  const std::u32string text = DecodeUtf8(utf8);
  const float limit = maxWidth * lineHeight_;
  // Written as a negation so that NaN also ends here; the text is then returned unchanged.
  if (!(limit > 0)) return std::string(utf8);
  // Uses the same substitutes for tabs and missing glyphs as Layout does.
  auto advance = [this](char32_t c) {
    const Glyph* g = Find(c == U'\t' ? U' ' : c);
    return g ? g->advance : 0.0f;
  };
  std::u32string out;
  float pen = 0;         // width of the current line
  size_t lineStart = 0;  // index in out where the current line begins
  size_t i = 0;
  while (i < text.size()) {
    const char32_t c = text[i];
    if (c == U'\n') {
      out.push_back(c);
      pen = 0;
      lineStart = out.size();
      ++i;
      continue;
    }
    if (c == U' ') {
      // A space at the end of a line becomes the break.
      const float w = advance(c);
      // A break needs something on the current line. This test, repeated below, avoids empty lines
      // at the start and lets a glyph wider than the limit still be placed.
      if (pen + w > limit && out.size() > lineStart) {
        out.push_back(U'\n');
        pen = 0;
        lineStart = out.size();
      } else {
        out.push_back(c);
        pen += w;
      }
      ++i;
      continue;
    }
    // A word: up to the next space or line break.
    size_t end = i;
    float wordWidth = 0;
    while (end < text.size() && text[end] != U' ' && text[end] != U'\n') {
      wordWidth += advance(text[end]);
      ++end;
    }
    // With a limit of 100 and the pen at 70, a word 40 wide moves to the next line whole, while
    // one 30 wide stays.
    if (pen + wordWidth > limit && out.size() > lineStart) {
      // Move the word to a new line, dropping the spaces before it.
      while (out.size() > lineStart && out.back() == U' ') out.pop_back();
      out.push_back(U'\n');
      pen = 0;
      lineStart = out.size();
    }
    // Copies the word glyph by glyph; the width check matters only for a word that exceeds the
    // limit even on a fresh line.
    for (; i < end; ++i) {
      const float w = advance(text[i]);
      if (pen + w > limit && out.size() > lineStart) {
        out.push_back(U'\n');  // a word longer than a line
        pen = 0;
        lineStart = out.size();
      }
      out.push_back(text[i]);
      pen += w;
    }
  }
  std::string result;
  for (char32_t c : out) AppendUtf8(result, c);
  return result;
}

}  // namespace cr
