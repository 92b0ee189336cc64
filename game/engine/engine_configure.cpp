// EngineConfigure and the small accessors of the engine memory record.
#include "game/engine/engine_start.h"
#include "game/heap/game_memory_block.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::engine;

namespace {

// Each value is also the position of that case's body in kConfigureBodies, so both lists must keep
// the same order.
enum ConfigureCase {
  kSetA,
  kSetB,
  kSetArenaRecords,
  kSetArenaLimit,
  kSetPreset,
  kSetC,
  kSetDeviceConfig,
};
constexpr uint32_t kConfigureBodies[] = {0x16AB7, 0x16AD1, 0x16AEB, 0x16AFD,
                                         0x16B19, 0x16B36, 0x16B4C};
constexpr guest::JumpTable kConfigure{"engine settings", kConfigureCases, kConfigureBodies};

// A non-zero value is kept; 0 is refused.
uint32_t KeepNonZero(uint32_t address, uint32_t value) {
  if (value == 0) return 0;
  guest::Write32(address, value);
  return 1;
}

}  // namespace

// EngineConfigure(option, value, second): only before EngineInit.
GUEST_FUNCTION(00016A80) {
  const uint32_t option = guest::Arg(ctx, 0);
  const uint32_t value = guest::Arg(ctx, 1);
  const uint32_t second = guest::Arg(ctx, 2);
  uint32_t taken = 0;
  // EngineInit sets this word last, after the arenas and pools are built from the settings; a
  // later call changes no setting, records that it came late and returns 0.
  if (guest::Read32(kInitialised) != 0) {
    guest::Write32(kLateSetting, 1);
  } else if (option < kOptionCount) {
    switch (kConfigure.Case(option)) {
      case kSetA:
        taken = KeepNonZero(kSettingA, value);
        break;
      case kSetB:
        taken = KeepNonZero(kSettingB, value);
        break;
      case kSetArenaRecords:
        // Zero is accepted here, unlike in KeepNonZero: EngineHeapInit then builds no arena table.
        guest::Write32(kArenaRecords, value);
        taken = 1;
        break;
      case kSetArenaLimit:
        // The compare is unsigned and excludes the block size itself. A refused limit leaves the
        // old one in place, while 0 passes and gives the main arena the rest of the block.
        if (value < game::memory_block::kSize) {
          guest::Write32(kArenaLimit, value);
          taken = 1;
        }
        break;
      case kSetPreset:
        // EngineHeapInit uses the preset only when both words are non-zero, then clears them.
        guest::Write32(kPresetStart, value);
        guest::Write32(kPresetEnd, second);
        taken = 1;
        break;
      case kSetC:
        taken = KeepNonZero(kSettingC, value);
        break;
      case kSetDeviceConfig:
        taken = KeepNonZero(kDeviceConfig, value);
        break;
      default:
        // Leaves at once, skipping the result and return below.
        return kConfigure.Jump(ctx, option);
    }
  }
  ctx.eax = taken;
  guest::Return(ctx);
}

GUEST_FUNCTION(00016A00) {
  ctx.eax = guest::Read32(kMainArenaIndex);
  guest::Return(ctx);
}

// (start out or 0, end out or 0): stores the main arena's range.
GUEST_FUNCTION(00016A10) {
  if (const uint32_t start = guest::Arg(ctx, 0))
    guest::Write32(start, guest::Read32(kMainArenaStart));
  if (const uint32_t end = guest::Arg(ctx, 1)) guest::Write32(end, guest::Read32(kMainArenaEnd));
  guest::Return(ctx);
}

GUEST_FUNCTION(00016A40) {
  // Hands out the record's address, so callers read its current fields.
  ctx.eax = kRecord;
  guest::Return(ctx);
}

GUEST_FUNCTION(00016A50) {
  ctx.eax = guest::Read32(kClearMode);
  guest::Return(ctx);
}

GUEST_FUNCTION(00016A60) {
  // Bits are only added: 1 and then 4 leaves 5.
  guest::Write32(kFlags, guest::Read32(kFlags) | guest::Arg(ctx, 0));
  guest::Return(ctx);
}
