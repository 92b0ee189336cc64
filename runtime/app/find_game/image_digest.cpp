// The build passes the digest in as TARNWICK_IMAGE_SHA1 (already checked and
// lower-cased by the build files), and only this file sees it.
#include "runtime/app/find_game/find_game.h"

#ifndef TARNWICK_IMAGE_SHA1
#define TARNWICK_IMAGE_SHA1 ""
#endif

namespace app {

const char kImageSha1[] = TARNWICK_IMAGE_SHA1;

}  // namespace app
