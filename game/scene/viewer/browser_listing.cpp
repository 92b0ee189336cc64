// The browser's default directory listing: it starts and lists nothing, as
// the game's own enumeration, which fills in no entry.
#include "game/scene/viewer/browser.h"
#include "runtime/cpu/guest_function.h"

namespace game::scene::viewer {

TARNWICK_REPLACEABLE bool ListingStart(X86Context&, uint32_t) {
  return true;
}
TARNWICK_REPLACEABLE uint32_t ListingNext(X86Context&) {
  return 0;
}
TARNWICK_REPLACEABLE void ListingEnd(X86Context&) {}

}  // namespace game::scene::viewer
