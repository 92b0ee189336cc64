// The effect bank commands (sub_000CFB20): load a resource file of effect
// data, register effect banks from memory, release every particle and
// emitter, and give the effects a snapshot of the current camera view.
// Results go to r19 and r21; nothing ends the thread's turn.
#include <atomic>

#include "game/effects/effect_emitter.h"
#include "game/effects/effect_system.h"
#include "game/effects/emitter_template.h"
#include "game/heap/game_heap.h"
#include "game/render_device/camera_view.h"
#include "game/resources/resource_cache.h"
#include "game/script/family.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xCFB3F, 0xCFBA6, 0xCFBEA, 0xCFC2D, 0xCFC40};
constexpr guest::JumpTable kCases{"effect bank commands", 0xCFCA0, kBodies};
constexpr Family kFamily{"effect bank", 0xCFB20, 5, &kCases};

constexpr uint32_t kFlagsFile = 4;
constexpr uint32_t kRecordData = 52;  // a resource-file record's data
constexpr uint32_t kViewBytes = 140;
// Words of the snapshot that belong to the live view only.
constexpr uint32_t kClearedWords[] = {0, 4, 132};

uint32_t W(uint32_t a) {
  return guest::Read32(a);
}

void Snapshot(X86Context& ctx) {
  const uint32_t copy = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kViewBytes});
  if (copy == 0) {
    // Without a block the effects keep the view they have.
    static std::atomic<bool> s_logged{false};
    if (!s_logged.exchange(true))
      logx::Write(logx::kError, "effect bank commands: no heap block for the view snapshot");
    return;
  }
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  for (uint32_t k = 0; k < kViewBytes; k += 4) guest::Write32(copy + k, W(view + k));
  for (uint32_t k : kClearedWords) guest::Write32(copy + k, 0);
  guest::Call(ctx, sub_0002B0B0, {copy});
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  switch (body) {
    case 0xCFC2D:
      guest::Call(ctx, sub_0002B8F0);
      guest::Call(ctx, sub_0002A7F0);
      return c.ip + 4;
    case 0xCFC40:
      if (W(c.ip + 4) != 0) {
        Snapshot(ctx);
      } else {
        guest::Call(ctx, sub_0002B0B0, {0});
      }
      return c.ip + 8;
    case 0xCFBA6: {
      const Operands o = Operands::AB(c);
      const uint32_t data = o.B();
      guest::Call(ctx, sub_0002B800, {o.A(), W(data), W(data + 4), W(data + 8), 0});
      return o.end;
    }
  }
  const Operands o = Operands::B(c);
  if (body == 0xCFB3F) {
    const uint32_t record = guest::Call(ctx, sub_00075220, {o.end, o.B() | kFlagsFile});
    SetResult(c.bank, record != 0 ? W(record + kRecordData) : 0);
    return SkipString(o.end);
  }
  // 0xCFBEA: the bank the data names, its size rounded up to 128 bytes.
  const uint32_t data = o.B();
  guest::Call(ctx, sub_0002B800,
              {guest::Read16(W(data) + 2), W(data), (W(data + 4) + 127) & ~127u, W(data + 8), 0});
  return o.end;
}

}  // namespace

GUEST_FUNCTION(000CFB20) {
  RunFamily(ctx, kFamily, Body);
}
