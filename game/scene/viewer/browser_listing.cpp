// The browser's default directory listing: it starts and lists nothing, as
// the game's own enumeration, which fills in no entry.
#include "game/scene/viewer/browser.h"

namespace game::scene::viewer {

__attribute__((weak)) bool ListingStart(X86Context&, uint32_t) {
  return true;
}
__attribute__((weak)) uint32_t ListingNext(X86Context&) {
  return 0;
}
__attribute__((weak)) void ListingEnd(X86Context&) {}

}  // namespace game::scene::viewer
