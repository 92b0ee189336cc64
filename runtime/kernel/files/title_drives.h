// The title's own drives, linked when a title starts as the console's system
// library links them: U: to the title's user-data folder and T: to its
// persistent-data folder, both on partition 1 (the hard disk's E folder)
// under the title id in eight upper-case hex digits.
#pragma once

#include <cstdint>

namespace kernel {

// Links U: and T: and makes both folders.
void LinkTitleDrives(uint32_t title_id);

}  // namespace kernel
