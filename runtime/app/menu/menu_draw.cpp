#include "runtime/app/menu/menu.h"

namespace cfgmenu {

// The menu window itself belongs to the user-interface layer; until that is
// in place there is nothing to draw.
void Draw(double) {}

}  // namespace cfgmenu
