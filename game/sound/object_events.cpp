// Object events 0x900 to 0xA20 play entries of the kind-4 bank. Each
// 16-code group has a base that the code is taken relative to; the image's
// byte and jump tables give the bases of the two runs of groups.
#include "game/scene/scene_node.h"
#include "game/sound/sound_layer.h"
#include "game/sound/voices.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::sound;

namespace {

constexpr uint32_t kFirstEvent = 0x900, kLastEvent = 0xA20;
constexpr uint32_t kCallback = 0xC29C0;
constexpr uint32_t kRoutineEnd = 0xC2A78;  // the routine's tables follow its code
constexpr uint32_t kNoBase = 0xFFFFFFFF;

// Each switch has five bodies in code order: four bases, then none.
constexpr guest::JumpTable kLowGroups =
    guest::JumpTable::Ranked("sound event group table 0xC2A78", 0xC2A78, 5, kCallback, kRoutineEnd);
constexpr guest::JumpTable kHighGroups =
    guest::JumpTable::Ranked("sound event group table 0xC2AF0", 0xC2AF0, 5, kCallback, kRoutineEnd);

uint32_t BaseOf(X86Context& ctx, const guest::JumpTable& table, uint32_t bytes, uint32_t group,
                uint32_t first) {
  const uint32_t entry = guest::ByteTableEntry(bytes, group);
  const int rank = table.Case(entry);
  if (rank == guest::JumpTable::kUnknown) table.Trap(ctx, entry);
  return rank < 4 ? first + 0x20 * static_cast<uint32_t>(rank) : kNoBase;
}

}  // namespace

// (event code).
GUEST_FUNCTION(000C29C0) {
  const uint32_t code = guest::Arg(ctx, 0);
  if (code >= kFirstEvent && code <= kLastEvent) {
    const uint32_t group = code & 0xFFF0;
    uint32_t base = kNoBase;
    if (group <= 0x960) {
      base = BaseOf(ctx, kLowGroups, 0xC218C, group, 0x900);
    } else if (group == 0x980) {
      base = 0x980;
    } else if (group >= 0x9A0 && group <= 0xA00) {
      base = BaseOf(ctx, kHighGroups, 0xC2164, group, 0x9A0);
    }
    guest::Call(ctx, sub_000C2270, {4, base == kNoBase ? code : code - base});
  }
  guest::Return(ctx);
}

// (on): on >= 0 installs the callback, otherwise removes it.
GUEST_FUNCTION(000C2B70) {
  const int32_t on = static_cast<int32_t>(guest::Arg(ctx, 0));
  ctx.eax = guest::Call(ctx, sub_000171A0, {on >= 0 ? kCallback : 0u});
  guest::Return(ctx);
}
