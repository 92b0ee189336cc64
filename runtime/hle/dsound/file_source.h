// The sound library's asynchronous file media object over an open file
// handle, as the game's streamed music uses it. Method table (stdcall, the
// object first): +4 release -> references left; +16 process (object, input
// 0, output packet) -> 0, reading into the packet {buffer, bytes, completed
// size word, status word, 0, 0}; its status word reads 0x8000000A until the
// next work call writes the final status (0); +28 seek (object, offset,
// origin 0/1/2, position out) -> 0; +36 work (object) -> 0. At most the
// given number of packets are in flight; a further process is refused with
// 0x80004005. Other slots answer 0x80004001.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

// stdcall (file handle, packets in flight, object out) -> 0 or a failure.
GUEST_DECLARE(000FD7F0);

namespace dsound {
// Packets the sources hold pending now (for tests and the release rule).
uint32_t FileSourcePending(uint32_t object);
}  // namespace dsound
