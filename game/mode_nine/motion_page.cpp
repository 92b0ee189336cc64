// The viewer's motion page: the motion number, four switches that become
// mode bits of the current model's motion player, and its speed; two
// one-shot buttons restart the motion and toggle its pause bit.
#include "game/maths/guest_floats.h"
#include "game/mode_nine/mode_nine.h"
#include "game/mode_nine/print_line.h"
#include "game/model/model_instance.h"
#include "game/model/motion/motion.h"
#include "game/pause_menus/pause_block.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace mode_nine;
using guest::Read32;

namespace {

constexpr uint32_t kItemBodies[] = {0x8F0D0, 0x8F0FC, 0x8F16A, 0x8F1F3, 0x8F27C, 0x8F2FD};
constexpr guest::JumpTable kItems{"motion page items", 0x8F448, kItemBodies};
constexpr uint32_t kPrintBodies[] = {0x8F393, 0x8F3AF, 0x8F3CB, 0x8F3E7,
                                     0x8F403, 0x8F41F, 0x8F434, 0x8F43B};
constexpr guest::JumpTable kPrints{"motion page prints", 0x8F460, kPrintBodies};
constexpr uint32_t kPrintClasses = 0x8F37F;

constexpr uint32_t kTitle = 0x148888;
// The six fields in item order: offset, range, print format.
struct Field {
  uint32_t offset;
  int16_t min, max;
  uint32_t format;
};
constexpr Field kFields[] = {
    {state::kMotion, 0, 2457, 0x148878},    {state::kSwitches, 0, 1, 0x148868},
    {state::kSwitches + 2, 0, 1, 0x148858}, {state::kSwitches + 4, 0, 1, 0x148848},
    {state::kSwitches + 6, 0, 1, 0x148838}, {state::kSpeed, -999, 999, 0x148828}};
constexpr uint32_t kSpeedScale = 0x1488A4;
constexpr uint32_t kPlayerSpeed = 16;
constexpr uint32_t kSwitchBits = 0x3C, kRestartClears = 0x3D, kRestarted = 0x40, kPaused = 0x01;

uint32_t SwitchBits(uint32_t b) {
  uint32_t bits = (S16(b + state::kSwitches) ? 8 : 0) + (S16(b + state::kSwitches + 2) ? 4 : 0);
  if (S16(b + state::kSwitches + 4)) bits += 0x20;
  if (S16(b + state::kSwitches + 6)) bits |= 0x10;
  return bits;
}

void SetSwitches(uint32_t player, uint32_t b, uint32_t clear) {
  guest::Write32(player, (Read32(player) & ~clear) | SwitchBits(b));
}

// The player of the instance's viewer model, or 0. An instance another mode
// left live belongs to an entry of its own, whose data is no ViewerModel:
// the object scripts' model entries share the viewer models' id, but hold
// the instance itself. Only the viewer's own entries release a ViewerModel.
uint32_t PlayerOf(uint32_t inst) {
  const uint32_t entry = Read32(inst + game::model::kInstanceOwnerEntry);
  if (entry == 0 || guest::Read16(entry) != kModelId ||
      Read32(entry + kEntryRelease) != model::kRelease) {
    return 0;
  }
  const uint32_t m = Read32(entry + kEntryData);
  return m ? Read32(m + model::kPlayer) : 0;
}

void Buttons(X86Context& ctx, uint32_t b, uint32_t player) {
  if (player == 0) return;
  if (Read32(kOneShots) & 0x110) {
    SetSwitches(player, b, kRestartClears);
    guest::Write32(player, Read32(player) | kRestarted);
    guest::Call(ctx, sub_00074960,
                {player, static_cast<uint32_t>(static_cast<int32_t>(S16(b + state::kMotion))), 0});
  }
  if (Read32(kOneShots) & 0x220) guest::Write32(player, Read32(player) ^ kPaused);
}

void StepItem(X86Context& ctx, uint32_t b, uint32_t player, int item) {
  if (Read32(kHeldWord) & kSelectorBlock) return;
  const Field& f = kFields[item];
  const bool changed =
      guest::Call(ctx, sub_0007A610,
                  {b + f.offset, static_cast<uint32_t>(static_cast<int32_t>(f.min)),
                   static_cast<uint32_t>(static_cast<int32_t>(f.max)), 1}) &
      1;
  if (!changed || player == 0) return;
  switch (item) {
    case 1:
    case 4:
      SetSwitches(player, b, kSwitchBits);
      break;
    case 2:
    case 3:
      SetSwitches(player, b, kSwitchBits);
      guest::Call(ctx, sub_000741E0, {player});
      break;
    case 5: {
      const x87::Real speed = x87::Real(ctx, S16(b + state::kSpeed)) * maths::Fld(ctx, kSpeedScale);
      guest::WriteF32(player + kPlayerSpeed, speed.f32());
      break;
    }
    default:
      break;
  }
}

}  // namespace

GUEST_FUNCTION(0008EFA0) {
  const uint32_t b = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1) & 0xFFFF;
  const uint32_t inst = PageModel(ctx, b);
  if (inst == 0) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  const uint32_t player = PlayerOf(inst);
  if ((message & 0x100) == 0) Buttons(ctx, b, player);

  uint32_t result = 0;
  if (message >= 1 && message <= 6) {
    const int item = kItems.Case(message - 1);
    if (item == guest::JumpTable::kUnknown) return kItems.Jump(ctx, message - 1);
    StepItem(ctx, b, player, item);
  } else if (message == 256) {
    PrintLine(kTitle)
        .Word(static_cast<uint32_t>(static_cast<int32_t>(S16(b + state::kModel))))
        .Print(ctx);
  } else if (message >= 257 && message <= 511) {
    const uint32_t index = guest::ByteTableEntry(kPrintClasses, message);
    const int c = kPrints.Case(index);
    if (c == guest::JumpTable::kUnknown) return kPrints.Jump(ctx, index);
    if (c < 6) {
      const Field& f = kFields[c];
      PrintLine(f.format)
          .Word(static_cast<uint32_t>(static_cast<int32_t>(S16(b + f.offset))))
          .Print(ctx);
    }
    result = c == 7 ? 1 : 0;
  } else {
    result = 1;
  }
  ctx.eax = result;
  guest::Return(ctx);
}
