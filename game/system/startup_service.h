// The end of the system start-up: the graphics library's default render and
// texture-stage states with alpha blending on, and the periodic service: an
// auto-reset event that the vertical-blank callback pulses and a service
// thread that runs one pass of the streamed sound per pulse. A pulse that
// comes while the thread is busy is lost, so the thread skips blanks rather
// than running twice for one.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::system {

constexpr uint32_t kBlankCount = 0x9BED80;
constexpr uint32_t kClearedWords[2] = {0x9BED84, 0x9BED88};
constexpr uint32_t kServiceEvent = 0x9BF8BC;
constexpr uint32_t kServiceThread = 0x9BF8C0;
constexpr uint32_t kServiceRoutine = 0xDC8B0;
constexpr uint32_t kServiceParameter = 0x14A37C;
constexpr uint32_t kBlankCallback = 0xDC890;
constexpr uint32_t kServicePriority = 1;

// The graphics library's state block.
constexpr uint32_t kStateFlags = 0xFA348;
constexpr uint32_t kStagePairsEnd = 0xFA590;
constexpr uint32_t kStagePairStride = 128;
constexpr uint32_t kWriteMethod = 0xED160;  // ecx method word, edx value

}  // namespace game::system

GUEST_DECLARE(000DC7C9);  // eax stage pair, registers of the start-up -> callback store's result
GUEST_DECLARE(000DC890);  // the vertical-blank callback
GUEST_DECLARE(000DC8B0);  // (parameter, not read): the service thread, never returns
