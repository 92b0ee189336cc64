// The option records carried into the set-up: record B (the match options)
// into the set-up words and port options, record A (the per-port options),
// and the level, which becomes the percentage of the opponent and every port.
#include <iterator>

#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/image_table.h"

using namespace match_setup;

namespace {

constexpr uint32_t kLevelBodies[] = {0x3FAE4, 0x3FAEB, 0x3FAF2, 0x3FAF9,
                                     0x3FB00, 0x3FB07, 0x3FB0E, 0x3FB15};
constexpr guest::JumpTable kLevels{"option levels", 0x3FB40, kLevelBodies};
constexpr int32_t kPercentages[] = {125, 115, 105, 100, 95, 90, 85, 80};
static_assert(std::size(kPercentages) == std::size(kLevelBodies));
constexpr uint32_t kLastLevel = 7;

// Sound output flags by B +56: both, the second, the first.
constexpr uint32_t kSoundOutputMask = 0x24;
constexpr uint32_t kSoundOutputs[] = {0x24, 0x20, 0x04};

int32_t Option(uint32_t record, uint32_t offset) {
  return Half(record + offset);
}

}  // namespace

// (options B) -> the percentage of its level. Saved options come back
// unchecked, so a level outside the table keeps the percentage in force.
GUEST_FUNCTION(0003FAD0) {
  const uint32_t level = static_cast<uint32_t>(Option(guest::Arg(ctx, 0), options_b::kLevel));
  if (level > kLastLevel) {
    ctx.eax = guest::Read32(kOpponentPercentage);
    return guest::Return(ctx);
  }
  const int c = kLevels.Case(level);
  if (c == guest::JumpTable::kUnknown) return kLevels.Jump(ctx, level);
  const int32_t percentage = kPercentages[c];
  SetWord(kOpponentPercentage, percentage);
  for (uint32_t p = 0; p < kPortRecords; ++p)
    SetHalf(PortRecord(p) + port::kPercentage, percentage);
  ctx.eax = static_cast<uint32_t>(percentage);
  guest::Return(ctx);
}

// (options B): the match options into the set-up.
GUEST_FUNCTION(0003FB60) {
  const uint32_t b = guest::Arg(ctx, 0);
  for (uint32_t i = 0; i < 6; ++i)
    SetWord(kOptionCopies + 4 * i, Option(b, options_b::kSetupCopies + 2 * i));
  for (uint32_t p = 0; p < kPortRecords; ++p)
    SetWord(PortRecord(p) + port::kOptions, Option(b, options_b::kPortOptions + 2 * p));
  guest::Call(ctx, sub_0003FAD0, {b});
  guest::Call(ctx, sub_000C28E0, {kSoundOutputMask});
  const uint32_t output = static_cast<uint32_t>(Option(b, options_b::kSoundOutput));
  if (output < std::size(kSoundOutputs))
    guest::Write32(kSoundFlags, guest::Read32(kSoundFlags) | kSoundOutputs[output]);
  guest::Return(ctx);
}

// (options A): the difficulty and the per-port options and percentages.
GUEST_FUNCTION(0003FC10) {
  const uint32_t a = guest::Arg(ctx, 0);
  SetWord(kDifficulty, Option(a, options_a::kDifficulty));
  for (uint32_t p = 0; p < kPortRecords; ++p) {
    SetWord(PortRecord(p) + port::kOptions, Option(a, options_a::kPortOptions + 2 * p));
    SetHalf(PortRecord(p) + port::kPercentage, Option(a, options_a::kPortPercentages + 2 * p));
  }
  guest::Return(ctx);
}
