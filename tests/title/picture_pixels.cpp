#include "tests/title/picture_pixels.h"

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
        const stbi_uc* c = p + 3 * (static_cast<size_t>(y) * w + x);
        count += test(c[0], c[1], c[2]);
      }
  } else {
    ADD_FAILURE() << "cannot read " << picture;
  }
  stbi_image_free(p);
  return count;
}

}  // namespace wholerun
