// The loader flags (guest 0x9C0EB0), a byte of the file services that the
// frame loops, the screens and the save-data steps share. Some read and write
// it as a 32-bit word (the bytes above it stay 0); the game-state reset
// clears it.
//   0x01 disc error: the error screen runs; the frame begin then draws the
//        default display list directly
//   0x02 fatal error: the error screen stays, no retry
//   0x04 a retry is being made from the error screen; also set while a movie
//        plays and while the save-data steps reach the storage
//   0x10 the loading screen: unless 0x04 is set, the frame begin's wait step
//        runs whole frames; a movie started under it is paused
//   0x20 the player left or skipped: the ring menu's cancel, the pause
//        menu's quit, the skip of the sequence before the title; the match
//        mode then goes on to mode 3 and the title screen opens on its menu
//   0xC0 busy
#pragma once

#include <cstdint>

namespace game::files {

constexpr uint32_t kLoaderFlags = 0x9C0EB0;
constexpr uint8_t kDiscError = 0x01, kFatalError = 0x02, kRetrying = 0x04, kLoadingScreen = 0x10,
                  kLeftOrSkipped = 0x20, kBusyBits = 0xC0, kBusy = 0x80;

}  // namespace game::files
