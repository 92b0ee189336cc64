// The effect system's lifecycle: start (pools, bank tables, node-tree hooks,
// the priority-16 task), the per-frame task, stop, release and the draw
// entry, with the two module-wide settings (effect camera, callback table).
#include "game/effects/effect_system.h"

#include <atomic>

#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_particle.h"
#include "game/effects/emitter_template.h"
#include "game/effects/neighbours.h"
#include "game/effects/particle_draw.h"
#include "game/heap/engine_heap.h"
#include "game/scene/node_draw.h"
#include "game/scene/scene_node.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::effects;

namespace {

constexpr uint32_t kStateBytes = 0xAB618;
constexpr uint32_t kStateBodies[] = {0xAB5D5, 0xAB5DC, 0xAB5FA, 0xAB603};
constexpr guest::JumpTable kStates{"effect task states", 0xAB608, kStateBodies};

// Class slots of a counted instance.
constexpr uint32_t kClassRelease = 48, kClassDelete = 52;

std::atomic<uint32_t> s_task_failed{0};

// The pause word holds back both calls, so particles do not move on while the rest of the system
// stands still.
void RunFrame(X86Context& ctx) {
  if (static_cast<int16_t>(guest::Read16(kPauseWord)) != 0) return;
  guest::Call(ctx, sub_000322F0, {0});
  guest::Call(ctx, sub_0002AB20, {0});
}

}  // namespace

// Takes the three pool sizes and returns the task's data address, or 0 when no task could be had.
// The running flag goes up first and is taken back on that failure.
GUEST_FUNCTION(000AB940) {
  const uint32_t particles = guest::Arg(ctx, 0), emitters = guest::Arg(ctx, 1),
                 attachments = guest::Arg(ctx, 2);
  guest::Write32(kEffectRunning, 1);
  guest::Call(ctx, sub_0002B280, {particles});
  guest::Call(ctx, sub_00029610, {emitters});
  guest::Call(ctx, sub_0002BB80, {attachments, attachment::kSize});
  // This must follow sub_0002B280, which sets the callback table to 0.
  guest::Call(ctx, sub_0002B650, {kDefaultCallbackTable});
  guest::Call(ctx, sub_00014B50, {kPlacedEmitterHook});
  guest::Call(ctx, sub_00017190, {kFollowingEmitterHook});
  guest::Call(ctx, sub_000171B0, {kGroupHook});
  const uint32_t data =
      guest::Call(ctx, sub_0007BD30, {kTaskPriority, kTaskHandler, sizeof(EffectSystemTask)});
  if (data == 0) {
    // Without its task the system cannot be stopped or drawn; the pools stay
    // for the release.
    if (logx::FirstFew(s_task_failed, 1))
      logx::Write(logx::kError, "effects: no room for the effect task");
    guest::Write32(kEffectRunning, 0);
  } else {
    guest::Write32(data, 1);
    guest::Write32(data + kTaskState, 0);
    guest::Fill(data + 8, 0, 12);
  }
  // Written on failure too, so the address of an earlier task does not stay behind.
  guest::Write32(kEffectTaskData, data);
  ctx.eax = data;
  guest::Return(ctx);
}

// A non-zero message is answered without stepping a frame: 1 when it was acted on, 0 otherwise.
// Bit 0 is tested first, so 0x801 requests a stop and its event code is not looked at. The request
// only writes the state; the task is deleted from the stepping path, through sub_000AB450.
GUEST_FUNCTION(000AB580) {
  const uint32_t data = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message != 0) {
    if (message & 1) {
      guest::Write32(data + kTaskState, kStateStopRequested);
      ctx.eax = 1;
    } else if ((message & kEventMessage) && guest::Read32(kEventCode) == kEndAllEvent) {
      guest::Call(ctx, sub_000AB3F0);
      ctx.eax = 1;
    }
    return guest::Return(ctx);
  }
  const uint32_t state = guest::Read32(data + kTaskState);
  // The unsigned compare keeps the byte table lookup in range; a state past the last one does
  // nothing and returns 0.
  if (state <= kLastDispatchedState) {
    const uint32_t entry = guest::ByteTableEntry(kStateBytes, state);
    switch (kStates.Case(entry)) {
      // The first step moves to state 1 and runs a frame at once, so no tick is lost. The state
      // moves on even while paused.
      case 0:
        guest::Write32(data + kTaskState, 1);
        RunFrame(ctx);
        break;
      case 1:
        RunFrame(ctx);
        break;
      case 2:
        guest::Call(ctx, sub_000AB450, {data});
        break;
      case 3:
        break;
      default:
        return kStates.Jump(ctx, entry);
    }
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// The flag makes a second stop do nothing. kEffectTaskData keeps the deleted task's address, so it
// may be used only while the flag is set, as the release below does. The pools are left alone.
GUEST_FUNCTION(000AB450) {
  if (guest::Read32(kEffectRunning) != 0) {
    guest::Call(ctx, sub_0007C010, {guest::Arg(ctx, 0)});
    guest::Write32(kEffectRunning, 0);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000AB540) {
  if (guest::Read32(kEffectRunning) != 0) {
    guest::Call(ctx, sub_0007C010, {guest::Read32(kEffectTaskData)});
    guest::Write32(kEffectRunning, 0);
  }
  guest::Call(ctx, sub_0002B8F0);
  guest::Call(ctx, sub_0002A7F0);
  guest::Call(ctx, sub_0002BAF0);
  guest::Call(ctx, sub_0002B100);
  // The next link is read before the attachment is given up, as its memory may not be read
  // afterwards. The walk reaches only attachments already on the free list.
  for (uint32_t a = guest::Read32(kAttachmentFreeList); a != 0;) {
    const uint32_t next = guest::Read32(a + attachment::kNext);
    guest::Call(ctx, sub_0001A7D0, {a});
    a = next;
  }
  guest::Write32(kAttachmentFreeList, 0);
  guest::Return(ctx);
}

// A stop request alone does not end drawing, because the running flag falls only when the task is
// deleted.
GUEST_FUNCTION(000AB350) {
  const uint32_t record = guest::Arg(ctx, 0);
  if (guest::Read32(kEffectRunning) != 0 &&
      (guest::Read32(record + kDrawRecordFlags) & kDrawEffects)) {
    for (uint32_t pass = 0; pass < 3; ++pass) guest::Call(ctx, sub_0002F3D0, {0xFFFF, pass});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B650) {
  guest::Write32(kParticleCallbackTable, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B0B0) {
  const uint32_t view = guest::Arg(ctx, 0);
  const uint32_t old = guest::Read32(kEffectCamera);
  if (old != 0) {
    const uint16_t count = guest::Read16(old + 4);
    guest::Write16(old + 4, static_cast<uint16_t>(count - 1));
    // The test uses the count from before the decrement. A view that had count 0 when set here
    // goes to 1, and replacing it brings it back to 0 without a release; only a further drop, from
    // 0, destroys it. The class address is read beforehand because both calls need it and the
    // object may be gone after them.
    if (count == 0xFFFF || count == 0) {
      const uint32_t cls = guest::Read32(old);
      guest::CallAddress(ctx, guest::Read32(cls + kClassRelease), {old});
      guest::CallAddress(ctx, guest::Read32(cls + kClassDelete), {old});
    }
  }
  guest::Write32(kEffectCamera, view);
  // The new view is counted after the old one is dropped, so setting a view held with count 1
  // again goes to 0 and back to 1. View 0 just clears the setting.
  if (view != 0) guest::Write16(view + 4, static_cast<uint16_t>(guest::Read16(view + 4) + 1));
  guest::Return(ctx);
}

// Group slots are zeroed without giving up their nodes, so any nodes from an earlier run must
// first go through sub_0002BAF0.
GUEST_FUNCTION(0002B280) {
  guest::Call(ctx, sub_00032360, {guest::Arg(ctx, 0)});
  ClearBankTables();
  guest::Fill(kGroupSlots, 0, 4 * kGroupSlotCount);
  guest::Write16(kParticleLiveCount, 0);
  guest::Write16(kParticleHighWater, 0);
  guest::Write32(kParticleCallbackTable, 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002BAF0) {
  guest::Call(ctx, sub_0002B8F0);
  guest::Call(ctx, sub_0002A7F0);
  guest::Call(ctx, sub_000323D0);
  ClearBankTables();
  // Each slot is zeroed once its node is handed over, so a second run skips it.
  for (uint32_t g = 0; g < kGroupSlotCount; ++g) {
    const uint32_t node = guest::Read32(GroupSlot(g));
    if (node == 0) continue;
    guest::Call(ctx, sub_000174E0, {node});
    guest::Write32(GroupSlot(g), 0);
  }
  guest::Return(ctx);
}
