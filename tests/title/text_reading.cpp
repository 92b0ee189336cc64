#include "tests/title/text_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <stb_image.h>

#include "tests/title/bitmap_font.h"

namespace wholerun {

namespace {

constexpr float kScreenWidth = 640, kScreenHeight = 480;
// The screen is filtered twice on its way to the picture (the glyph from its
// texels, the screen to the window), so a stroke one unit wide keeps only
// about three quarters of its colour at its centre. A unit's level is how
// far along the way from black to the line's colour its pixel lies: ink
// lies well along it and keeps the colour's hue, blank lies well short of
// it, and the brightest ink (a solid run) reaches the colour itself.
constexpr float kInk = 0.6f, kBlank = 0.4f, kTooBright = 1.1f, kSolid = 0.9f;
constexpr float kHueTolerance = 32;
constexpr int kReportedUnits = 8;

// Whether any glyph of the line has ink at screen point (x, y): glyph cells
// of proportional text overlap their neighbours.
bool ExpectedInk(const TextLine& line, float x, float y) {
  constexpr uint32_t kUnits = title::bitmap_font::kCellUnits;
  if (y < line.y || y >= line.y + line.height) return false;
  const auto uy = static_cast<uint32_t>((y - line.y) / line.height * kUnits);
  float start = line.x;
  for (char c : line.text) {
    if (x >= start && x < start + line.width) {
      const auto ux = static_cast<uint32_t>((x - start) / line.width * kUnits);
      if (title::bitmap_font::CellUnit(static_cast<uint8_t>(c), ux, uy, line.page_proportional))
        return true;
    }
    start += Advance(line, c);
  }
  return false;
}

}  // namespace

float Advance(const TextLine& line, char c) {
  if (!line.page_proportional) return line.width;
  if (c == ' ') return line.space;
  const uint32_t advance = title::bitmap_font::AdvanceUnits(static_cast<uint8_t>(c)) /
                           title::bitmap_font::kUnitsAPageAdvance;
  return std::trunc(static_cast<float>(advance) * line.width *
                    title::bitmap_font::kPageAdvanceScale);
}

float LineWidth(const TextLine& line) {
  float width = 0;
  for (char c : line.text) width += Advance(line, c);
  return width;
}

float CentredX(float width) {
  return (kScreenWidth - width) * 0.5f;
}

::testing::AssertionResult ReadsLine(const std::filesystem::path& picture, const TextLine& line) {
  int w = 0, h = 0, n = 0;
  stbi_uc* p = stbi_load(picture.c_str(), &w, &h, &n, 3);
  if (p == nullptr) return ::testing::AssertionFailure() << "cannot read " << picture;
  const float scale = std::min(w / kScreenWidth, h / kScreenHeight);
  const float left = (w - kScreenWidth * scale) / 2, top = (h - kScreenHeight * scale) / 2;
  const float want[3] = {static_cast<float>(line.rgb >> 16 & 0xFF),
                         static_cast<float>(line.rgb >> 8 & 0xFF),
                         static_cast<float>(line.rgb & 0xFF)};
  const float length2 = want[0] * want[0] + want[1] * want[1] + want[2] * want[2];
  if (length2 == 0) return ::testing::AssertionFailure() << "a line must not be black";
  float brightest = 0;
  constexpr uint32_t kUnits = title::bitmap_font::kCellUnits;
  std::ostringstream wrong;
  int mismatches = 0;
  float start = line.x;
  for (size_t i = 0; i < line.text.size(); start += Advance(line, line.text[i]), ++i) {
    for (uint32_t uy = 0; uy < kUnits; ++uy)
      for (uint32_t ux = 0; ux < kUnits; ++ux) {
        const float sx = start + line.width * (ux + 0.5f) / kUnits;
        const float sy = line.y + line.height * (uy + 0.5f) / kUnits;
        const int px = static_cast<int>(std::floor(left + sx * scale));
        const int py = static_cast<int>(std::floor(top + sy * scale));
        if (px < 0 || py < 0 || px >= w || py >= h) {
          stbi_image_free(p);
          return ::testing::AssertionFailure() << "\"" << line.text << "\" runs off the picture";
        }
        const stbi_uc* got = p + 3 * (static_cast<size_t>(py) * w + px);
        float level = 0, off_hue = 0;
        for (int k = 0; k < 3; ++k) level += got[k] * want[k] / length2;
        for (int k = 0; k < 3; ++k) off_hue = std::max(off_hue, std::abs(got[k] - level * want[k]));
        const bool ink = ExpectedInk(line, sx, sy);
        if (ink) brightest = std::max(brightest, level);
        const bool right = ink ? level >= kInk && level <= kTooBright && off_hue <= kHueTolerance
                               : level <= kBlank;
        if (!right) {
          if (mismatches++ < kReportedUnits)
            wrong << "\n  '" << line.text[i] << "' (character " << i << ") unit (" << ux << ", "
                  << uy << ") at (" << px << ", " << py << ") is " << int{got[0]} << ","
                  << int{got[1]} << "," << int{got[2]} << (ink ? ", not ink" : ", not blank");
        }
      }
  }
  stbi_image_free(p);
  if (mismatches == 0 && brightest < kSolid)
    return ::testing::AssertionFailure() << "\"" << line.text << "\" is dimmer than its colour";
  if (mismatches == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << line.text << "\": " << mismatches
                                       << " units differ from the font" << wrong.str();
}

}  // namespace wholerun
