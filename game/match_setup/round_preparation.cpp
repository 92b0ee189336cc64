// Preparing a stage or a new round: the level's percentage, the round number
// and the fighters' carried values reset, and for a round the selections,
// the game-object table and the opponent's options too.
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/match_setup/stage_sequences.h"

using namespace match_setup;

namespace {

void ResetCarried() {
  SetWord(kRoundNumber, 0);
  for (uint32_t p = 0; p < kPortRecords; ++p) {
    const uint32_t record = PortRecord(p);
    SetWord(record + port::kCursor, 0);
    SetHalf(record + port::kCarriedA, 0);
    SetHalf(record + port::kCarriedB, 0);
    SetHalf(record + port::kGauge, kFreshGauge);
  }
}

void OpponentOptions() {
  uint32_t o = guest::Read32(kOpponentOptions) & 0xF;
  for (uint32_t i = 0; i < 4; ++i) SetWord(kRoundWords + 4 * i, 0);
  SetWord(kNotices, 0);
  guest::Write32(kOpponentOptions, o);
  if (Word(kOptionSwitch) == 0) return;
  const uint32_t x = guest::Read8(kOptionsB + options_b::kExtraBits);
  if ((x & 1) != 0) o |= 0x10;
  guest::Write32(kOpponentOptions, o);
  if ((x & 6) != 0) guest::Write32(kOpponentOptions, o | ((x << 4) & 0x60));
}

}  // namespace

// Stage reset.
GUEST_FUNCTION(0003FDE0) {
  guest::Call(ctx, sub_0003FAD0, {kOptionsB});
  ResetCarried();
  guest::Return(ctx);
}

// (w): round preparation; w goes to the selection step.
GUEST_FUNCTION(0003FE20) {
  const uint32_t w = guest::Arg(ctx, 0);
  if (Word(kMainMode) == kModeNine) guest::Call(ctx, sub_0003FC10, {kOptionsA});
  switch (Word(kMode)) {
    case 5:
      SetWord(kOptionCopy0, 1);
      break;
    case 6:
      SetWord(kOptionCopy0, 2);
      break;
    case 8:
    case 9:
      guest::Write32(kOptionCopy0, guest::Read32(kOptionCopy1));
      break;
    default:
      break;
  }
  SetWord(kPhaseFlags, 0);
  SetWord(kStageEntry, 0);
  SetWord(kRoundNumber, 0);
  SetWord(kMatchRecord, 0);
  for (uint32_t a = kSceneSelection; a <= kDifficulty; a += 4) SetWord(a, 0);
  for (int32_t p = 0; p < PortCount(); ++p)
    guest::Call(ctx, sub_00058A20, {PortRecord(static_cast<uint32_t>(p))});
  for (uint32_t p = 0; p < kPortRecords; ++p) SetWord(kActorTable + 4 * p, 0);
  guest::Call(ctx, sub_0003FAD0, {kOptionsB});
  ResetCarried();
  guest::Call(ctx, sub_0005C760, {w});
  guest::Call(ctx, sub_0005C7D0, {0});
  OpponentOptions();
  guest::Return(ctx);
}
