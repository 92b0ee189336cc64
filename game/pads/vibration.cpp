// Vibration requests, the effect queues and the countdown task that switches
// the motor off.
#include "game/pads/vibration.h"

#include "game/pads/pad_driver.h"
#include "game/pads/player_ports.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace pads;

namespace {

constexpr uint32_t kNodeSize = 32;
constexpr uint16_t kFullSpeed = 0xFFFF;

uint32_t Head(uint32_t port) {
  return kQueueHeads + 12 * port;
}

void Rumble(X86Context& ctx, uint32_t handle, uint32_t record) {
  guest::Call(ctx, sub_0013A750, {handle, record}, {}, guest::Convention::kStdcall);
}

// The game's case table of the player request: four entries whose bodies,
// in code order, pair d = 0..3 with the pattern records in address order.
constexpr auto kKindCases =
    guest::JumpTable::Ranked("vibration kind table", kKindTable, 4, 0x7B610, kKindTable);

uint32_t Request(X86Context& ctx, uint32_t port, uint32_t d, uint32_t duration) {
  return guest::Call(ctx, sub_0001E8F0, {port, d, duration, 0, kPatterns + 8 * d});
}

}  // namespace

// (count, buffer): the node pool and the four empty queues.
GUEST_FUNCTION(0001EA10) {
  const uint32_t count = guest::Arg(ctx, 0), buffer = guest::Arg(ctx, 1);
  guest::Write16(kEffectLimit, static_cast<uint16_t>(count));
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t node = buffer + kNodeSize * i;
    guest::Write32(node, i + 1 < count ? node + kNodeSize : 0);
  }
  guest::Write32(kFreeNodes, count ? buffer : 0);
  uint8_t init[12];
  guest::ReadBytes(kQueueHeadInit, init, sizeof init);
  for (uint32_t port = 0; port < kPorts; ++port) guest::WriteBytes(Head(port), init, sizeof init);
  guest::Return(ctx);
}

// (limit): the most nodes one port's queue holds.
GUEST_FUNCTION(0001EA00) {
  guest::Write16(kEffectLimit, static_cast<uint16_t>(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}

// (port, kind, duration, priority, pattern) -> 1 when a node was queued.
GUEST_FUNCTION(0001E8F0) {
  const uint32_t port = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  const uint32_t duration = guest::Arg(ctx, 2), pattern = guest::Arg(ctx, 4);
  const uint8_t priority = static_cast<uint8_t>(guest::Arg(ctx, 3));
  const uint32_t handle = guest::Call(ctx, sub_00035AE0, {port});
  const uint32_t countdown = kCountdowns + 4 * port;
  if (handle) {
    if (guest::Read32(countdown) == 0) {
      const uint32_t record = kFeedback + kFeedbackSize * port;
      guest::Fill(record, 0, kFeedbackSize);
      guest::Write16(record + 66, kFullSpeed);
      Rumble(ctx, handle, record);
    }
    // The countdown task runs twice a frame: duration + 1 frames.
    guest::Write32(countdown, 2 * duration + 2);
  }
  ctx.eax = 0;
  const uint32_t head = Head(port), node = guest::Read32(kFreeNodes);
  if (node && guest::Read16(head + 4) < guest::Read16(kEffectLimit)) {
    guest::Write32(kFreeNodes, guest::Read32(node));
    guest::Fill(node, 0, kNodeSize);
    guest::Write32(node + 4, kind);
    guest::Write8(node + 9, priority);
    guest::Write32(node + 16, duration);
    guest::Write32(node + 24, pattern);
    guest::Write32(node + 28, pattern);
    // After every node of the same or a lower priority.
    uint32_t link = head + 8;
    while (guest::Read32(link) && guest::Read8(guest::Read32(link) + 9) <= priority) {
      link = guest::Read32(link);
    }
    guest::Write32(node, guest::Read32(link));
    guest::Write32(link, node);
    guest::Write16(head + 4, static_cast<uint16_t>(guest::Read16(head + 4) + 1));
    ctx.eax = 1;
  }
  guest::Return(ctx);
}

// (port): every queued node back to the free list; the motor is left alone.
GUEST_FUNCTION(0001E870) {
  const uint32_t head = Head(guest::Arg(ctx, 0));
  while (const uint32_t node = guest::Read32(head + 8)) {
    guest::Write32(head + 8, guest::Read32(node));
    guest::Write16(head + 4, static_cast<uint16_t>(guest::Read16(head + 4) - 1));
    guest::Write32(node, guest::Read32(kFreeNodes));
    guest::Write32(kFreeNodes, node);
  }
  guest::Return(ctx);
}

// (player, kind, duration) -> the request's result, when the player's
// vibration option is on and kind names one of the four patterns.
GUEST_FUNCTION(0007B610) {
  const uint32_t player = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  const uint32_t duration = guest::Arg(ctx, 2);
  ctx.eax = 0;
  if (guest::Read16(kVibrationOption + 2 * player) != 0 && kind < 4) {
    const int d = kKindCases.Case(kind);
    // An entry outside the routine is code of its own, run in place of the rest.
    if (d == guest::JumpTable::kUnknown) return kKindCases.Jump(ctx, kind);
    const uint32_t port = guest::Call(ctx, sub_0007ACC0, {player});
    ctx.eax = Request(ctx, port, static_cast<uint32_t>(d), duration);
  }
  guest::Return(ctx);
}

// (player, mode): 0 or 2 empties the queue of the port numbered like the
// player; 3 starts the option's sample vibration on the player's port.
GUEST_FUNCTION(0007B5C0) {
  const uint32_t player = guest::Arg(ctx, 0), mode = guest::Arg(ctx, 1);
  if (mode == 0 || mode == 2) {
    guest::Call(ctx, sub_0001E870, {player});
  } else if (mode == 3) {
    Request(ctx, guest::Call(ctx, sub_0007ACC0, {player}), 0, 10);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0007B600) {
  for (uint32_t port = 0; port < kPorts; ++port) guest::Call(ctx, sub_0001E870, {port});
  guest::Return(ctx);
}

// The countdown task's handler (data, message) -> 1: switches a motor off
// when its countdown runs out, if a controller is still there.
GUEST_FUNCTION(0007AC50) {
  for (uint32_t port = 0; port < kPorts; ++port) {
    const uint32_t at = kCountdowns + 4 * port;
    const int32_t countdown = static_cast<int32_t>(guest::Read32(at));
    if (countdown > 1) {
      guest::Write32(at, static_cast<uint32_t>(countdown - 1));
    } else if (countdown == 1) {
      const uint32_t record = kFeedback + kFeedbackSize * port;
      guest::Write16(record + 66, 0);
      if (guest::Read32(CurrentSnapshot(static_cast<int>(port)) + snap::kStatus) == 0) {
        Rumble(ctx, guest::Read32(kHandles + 4 * port), record);
      }
      guest::Write32(at, 0);
    }
  }
  ctx.eax = 1;
  guest::Return(ctx);
}
