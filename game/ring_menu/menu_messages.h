// What the ring menu tells the other tasks: that items were laid out
// (message 0x40000 with a kind in the broadcast word), and the game objects'
// messages through the message record (task message 0x100).
#pragma once

#include <cstdint>

#include "game/match_setup/setup_block.h"
#include "game/ring_menu/ring_menu_records.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace ring_menu {

constexpr uint32_t kLaidOutMessage = 0x40000, kObjectMessage = 0x100;
namespace message {
constexpr uint32_t kCode = 0x34, kPort = 0x38, kParameter = 0x3C, kFlags = 0x44;
}

inline void BroadcastLaidOut(X86Context& ctx, uint32_t kind) {
  guest::Write32(kBroadcastKind, kind);
  guest::Call(ctx, sub_0007BF50, {kLaidOutMessage});
}

// Fills the message record and tells every task; without a record there is
// nobody to tell.
inline void TellObjects(X86Context& ctx, int32_t port, uint32_t code, uint32_t field,
                        uint32_t value) {
  const uint32_t record = guest::Read32(match_setup::kMatchRecord);
  if (record == 0) return;
  guest::Write32(record + message::kCode, code);
  SetInt(record + message::kPort, port);
  guest::Write32(record + field, value);
  guest::Call(ctx, sub_0007BF50, {kObjectMessage});
}

}  // namespace ring_menu
