/*
 * Both counters decode to three bytes a pixel, check the rectangle's far edges against the
 * picture's size and scan it row by row. A failed check is a non-fatal gtest failure, so the
 * caller runs on with the 0. Decoded buffers are freed on either path.
 */
#include "tests/title/picture_pixels.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <stb_image.h>

namespace wholerun {

size_t MatchingPixels(const std::filesystem::path& picture, int x0, int y0, int x1, int y1,
                      const std::function<bool(int, int, int)>& test) {
  int w = 0, h = 0, n = 0;
  stbi_uc* p = stbi_load(picture.c_str(), &w, &h, &n, 3);
  size_t count = 0;
  if (p != nullptr && x1 <= w && y1 <= h) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // Rows are packed without padding: in a picture 640 wide, (10, 2) starts at byte 3 * (2 *
        // 640 + 10) = 3870.
        const stbi_uc* c = p + 3 * (static_cast<size_t>(y) * w + x);
        count += test(c[0], c[1], c[2]);
      }
  } else {
    ADD_FAILURE() << "cannot read " << picture;
  }
  stbi_image_free(p);
  return count;
}

size_t DifferingPixels(const std::filesystem::path& a, const std::filesystem::path& b, int x0,
                       int y0, int x1, int y1) {
  int wa = 0, ha = 0, wb = 0, hb = 0, n = 0;
  stbi_uc* pa = stbi_load(a.c_str(), &wa, &ha, &n, 3);
  stbi_uc* pb = stbi_load(b.c_str(), &wb, &hb, &n, 3);
  size_t differing = 0;
  if (pa != nullptr && pb != nullptr && wa == wb && ha == hb && x1 <= wa && y1 <= ha) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const size_t i = 3 * (static_cast<size_t>(y) * wa + x);
        bool differs = false;
        // One channel is enough: 100 against 106 passes as equal, 107 differs, and the pixel still
        // counts once.
        for (size_t c = 0; c < 3; ++c) differs |= std::abs(int{pa[i + c]} - int{pb[i + c]}) > 6;
        differing += differs;
      }
  } else {
    ADD_FAILURE() << "cannot compare " << a << " with " << b;
  }
  stbi_image_free(pa);
  stbi_image_free(pb);
  return differing;
}

}  // namespace wholerun
