// Graphics-chip commands as the guest library writes them into a push
// buffer: a header word, then its data words.
//
//   bits 0..1, 16..17, 29, 31 (0xA0030003): a jump, call or return form
//   bits 2..12: method of the first data word
//   bits 18..28: number of data words
//   bit 30: every data word goes to the same method (else method + 4 i)
#pragma once

#include <cstdint>

namespace d3d {

struct PushStop {
  bool stopped = false;  // a jump/call/return form, or data running past the end
  uint32_t header = 0;   // the header where parsing stopped
  uint32_t left = 0;     // bytes from that header to the end
};

// Calls `handle(method, value)` for every data word of the commands in
// guest memory [begin, end), in order.
template <class Handle>
PushStop ParsePush(uint32_t begin, uint32_t end, Handle handle);

}  // namespace d3d

#include "runtime/cpu/guest_memory.h"

namespace d3d {

constexpr uint32_t kPushFlowForms = 0xA0030003;
constexpr uint32_t kPushSameMethod = 0x40000000;

template <class Handle>
PushStop ParsePush(uint32_t begin, uint32_t end, Handle handle) {
  uint32_t a = begin;
  while (static_cast<uint64_t>(a) + 4 <= end) {
    const uint32_t h = guest::Read32(a);
    const uint32_t count = (h >> 18) & 0x7FF;
    if ((h & kPushFlowForms) != 0 || 4ull * count > end - (static_cast<uint64_t>(a) + 4)) {
      return {true, h, end - a};
    }
    const uint32_t method = h & 0x1FFC;
    for (uint32_t i = 0; i < count; ++i) {
      handle((h & kPushSameMethod) != 0 ? method : method + 4 * i, guest::Read32(a + 4 + 4 * i));
    }
    a += 4 + 4 * count;
  }
  return {};
}

}  // namespace d3d
