// The game's debug prints and its assertion failure path. Each formats into a
// 1024-byte buffer on the guest stack and hands the text to the system
// library's debug output, which logs it; all three return to their caller,
// so the game's code after a report runs.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::debug {
constexpr uint32_t kAssertHook = 0x9A17EC;        // u32: routine AssertFail calls first, or 0
constexpr uint32_t kAssertHookBuffer = 0x9A17F0;  // what the hook is handed
constexpr uint32_t kPrint2Format = 0x140EC0;      // the fixed format of DebugPrint2
constexpr uint32_t kBufferSize = 1024;
}  // namespace game::debug

GUEST_DECLARE(000339C0);  // DebugPrintf(format, values...)
GUEST_DECLARE(00033A00);  // DebugPrint2(a, b)
GUEST_DECLARE(000147D0);  // AssertFail(source file, line, message)
