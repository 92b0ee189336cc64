// Splash pictures decoded by stb_image.
#include <stb_image.h>

#include "runtime/app/splash/splash.h"

namespace app {

std::optional<SplashPicture> DecodePicture(const std::filesystem::path& path, std::string& why) {
  int w = 0, h = 0, channels = 0;
  // Asking for 4 channels gives a picture without alpha an alpha of 255, which the premultiplying
  // below leaves unchanged.
  unsigned char* rgba = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
  if (!rgba || w <= 0 || h <= 0) {
    why = stbi_failure_reason() ? stbi_failure_reason() : "empty picture";
    stbi_image_free(rgba);
    return std::nullopt;
  }
  SplashPicture picture{path, w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const unsigned char* p = rgba + 4 * i;
    const uint32_t a = p[3];
    // Adding 127 rounds to the nearest value: 255 at alpha 128 gives (32640 + 127) / 255 = 128.
    // Alpha 0 turns every colour to 0.
    auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
    picture.pixels[i] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
  }
  stbi_image_free(rgba);
  return picture;
}

}  // namespace app
