/*
 * Decodes both pictures to RGBA and counts the bytes that differ, or sets a problem and counts
 * nothing when either cannot be read or their sizes differ.
 */
#include "tests/title/golden_compare.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>

namespace wholerun {

GoldenDifference CompareWithGolden(const std::filesystem::path& picture,
                                   const std::filesystem::path& golden, int first_row,
                                   const std::vector<PictureArea>& left_out) {
  constexpr int kTolerance = 2;
  int w = 0, h = 0, gw = 0, gh = 0, n = 0;
  // Asking for 4 channels gives both buffers one layout whatever the files hold; the files' own
  // count in n goes unused.
  stbi_uc* got = stbi_load(picture.c_str(), &w, &h, &n, 4);
  stbi_uc* want = stbi_load(golden.c_str(), &gw, &gh, &n, 4);
  GoldenDifference result;
  if (!got || !want) {
    result.problem = "cannot read " + picture.string() + " or " + golden.string();
  } else if (w != gw || h != gh) {
    result.problem = "size " + std::to_string(w) + "x" + std::to_string(h) + ", golden " +
                     std::to_string(gw) + "x" + std::to_string(gh);
  } else {
    // A first row past the end clamps to h, so nothing is compared and differing stays 0.
    for (size_t i = size_t{4} * w * std::clamp(first_row, 0, h); i < size_t{4} * w * h; ++i) {
      const int x = static_cast<int>(i / 4 % w), y = static_cast<int>(i / 4 / w);
      const bool out = std::any_of(left_out.begin(), left_out.end(), [&](const PictureArea& a) {
        return x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1;
      });
      // Counts bytes, not pixels: 100 against 102 passes, 103 adds one, and one pixel can add
      // four.
      result.differing += !out && std::abs(int{got[i]} - int{want[i]}) > kTolerance;
    }
  }
  stbi_image_free(got);
  stbi_image_free(want);
  return result;
}

}  // namespace wholerun
