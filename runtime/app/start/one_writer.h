// One copy of the program per log and hard disk: a second copy started on
// the folders another copy is using is refused before it writes anything.
#pragma once

#include <string>

namespace app {

// Takes the folders of `instance` (its log and hard-disk folder) for this
// process. False when another running copy has them; the user has been told
// how to start a second copy (on standard error and in a box, never in the
// other copy's log).
bool TakeInstanceFolders(int instance);

// The message for a second copy of `instance`.
std::string InstanceInUseText(int instance);

}  // namespace app
