// The set-up reset: the block back to the values a new match starts from,
// the four port records initialised, and the save image's header written.
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"

using namespace match_setup;

// (w): w is passed on to every port record's initialisation. The request
// word and the option copies are left as they are.
GUEST_FUNCTION(0003FC80) {
  const uint32_t w = guest::Arg(ctx, 0);
  SetWord(kFlags, 0);
  for (uint32_t a = kLastPort; a <= kResetOnly; a += 4) SetWord(a, 0);
  SetWord(kOpponentKind, 16);
  SetWord(kOpponentIdentity, 11);
  SetWord(kOpponentVariant, 0);
  SetWord(kOpponentOptions, 1);
  SetWord(kOpponentPercentage, kInitialPercentage);
  SetWord(kSelectionModulus, 9);
  for (uint32_t a = kSceneSelection; a <= kDifficulty; a += 4) SetWord(a, 0);
  SetWord(kPortCount, kPortRecords);
  SetWord(kPhaseFlags, 0);
  SetWord(kStageEntry, 0);
  SetWord(kRoundNumber, 0);
  for (uint32_t p = 0; p < kPortRecords; ++p) guest::Call(ctx, sub_00059980, {PortRecord(p), p, w});
  for (uint32_t p = 0; p < kPortRecords; ++p) SetWord(kActorTable + 4 * p, 0);
  SetWord(kMatchRecord, 0);
  SetWord(kResetOnlyHigh, 0);
  for (uint32_t i = 0; i < kSelectionCacheWords; ++i) SetWord(kSelectionCache + 4 * i, -1);
  for (uint32_t i = 0; i < 4; ++i) SetWord(kRoundWords + 4 * i, 0);
  SetWord(kNotices, 0);
  SetWord(kOptionSwitch, 0);
  SetWord(kOptionsB + options_b::kPlayCountMarks, kPlayCountMarksReset);
  const uint32_t reference = guest::Read32(kReferencePointer);
  for (uint32_t i = 0; i < kSaveHeaderSize; ++i)
    guest::Write8(kSaveHeader + i, static_cast<uint8_t>(~guest::Read8(reference + i)));
  guest::Return(ctx);
}
