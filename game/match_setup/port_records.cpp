// Port records: initialisation, the selection reset, and the moves of a port
// between out, held, playing and the continue offer (join, continue, leave).
#include <algorithm>

#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/match_setup/stage_sequences.h"

using namespace match_setup;

namespace {

constexpr uint32_t kIdentities = 18;
constexpr int32_t kDifficultyRelief = 20;

// The join routines of the set-up modes, one per mode 2..9; they take the
// record in edi.
constexpr uint32_t kJoinRoutines = 0x5D57C;
constexpr int32_t kFirstJoinMode = 2, kLastJoinMode = 9;

void ClearResults(uint32_t record, uint32_t first, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i) SetWord(record + first + 4 * i, 0);
}

void ResetCarried(uint32_t record) {
  SetHalf(record + port::kCarriedA, 0);
  SetHalf(record + port::kCarriedB, 0);
  SetHalf(record + port::kGauge, kFreshGauge);
}

void SetFlags(uint32_t record, uint16_t flags) {
  guest::Write16(record + port::kFlags, flags);
}

// Held while the set-up holds newly joined ports, else playing.
void EnterPlay(uint32_t record) {
  const bool hold = (guest::Read32(kFlags) & flag::kHoldJoined) != 0;
  SetHalf(record + port::kState, hold ? kHeld : kPlaying);
}

}  // namespace

// (record, port, w): w is not read.
GUEST_FUNCTION(00059980) {
  const uint32_t record = guest::Arg(ctx, 0), number = guest::Arg(ctx, 1);
  SetFlags(record, number < 2 ? port_flag::kActive : 0);
  SetHalf(record + port::kNumber, static_cast<int32_t>(number));
  SetHalf(record + port::kState, kOut);
  SetHalf(record + port::kActorValue, 0);
  guest::Call(ctx, sub_00058A20, {record});
  for (uint32_t w : {port::kPlayFrames, port::kTimer, port::kOptions, port::kWord32, port::kWord36,
                     port::kActor})
    SetWord(record + w, 0);
  SetHalf(record + port::kPlays, 0);
  SetHalf(record + port::kSelection, 0);
  ClearResults(record, port::kResults, port::kResultWords);
  SetHalf(record + port::kPercentage, kInitialPercentage);
  guest::Return(ctx);
}

// (record) -> the new option word: the identity back to the port's default,
// the lists and carried values cleared, the extra option bits retaken.
GUEST_FUNCTION(00058A20) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint32_t s = Half(record + port::kNumber) == 0 ? 17 : 11;
  SetHalf(record + port::kIdentity, static_cast<int32_t>(s));
  SetHalf(record + port::kVariant, 0);
  SetHalf(record + port::kActorValue2, 0);
  SetWord(record + port::kCursor, 0);
  uint32_t identity = s;
  for (uint32_t k = 0; k < port::kListEntries; ++k) {
    guest::Write32(record + port::kIdentityList + 4 * k, identity);
    if (++identity >= kIdentities) identity -= kIdentities;
  }
  ClearResults(record, port::kVariantList, port::kListEntries);
  ResetCarried(record);
  SetWord(record + port::kPlayFrames, 0);
  SetWord(record + port::kTimer, 0);
  SetWord(record + port::kRankedTime, 0);
  uint32_t w = guest::Read32(record + port::kOptions) & 0xF;
  if (Word(kOptionSwitch) != 0) {
    const uint8_t extra = guest::Read8(kOptionsB + options_b::kExtraBits);
    if ((extra & 1) != 0) w |= 0x10;
    if ((extra & 2) != 0) w |= 0x20;
    if ((extra & 4) != 0) w |= 0x40;
  }
  guest::Write32(record + port::kOptions, w);
  ctx.eax = w;
  guest::Return(ctx);
}

// (record, kind): a fresh game for the port, and the mode's join routine to
// fill its selection list.
GUEST_FUNCTION(00058B40) {
  const uint32_t record = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  SetWord(record + port::kPlayFrames, 0);
  SetWord(record + port::kTimer, 0);
  SetHalf(record + port::kPlays, 1);
  SetWord(record + port::kWord32, 0);
  SetWord(record + port::kWord36, 0);
  SetWord(record + port::kActor, 0);
  SetHalf(record + port::kSelection, 0);
  ResetCarried(record);
  ClearResults(record, port::kResults, port::kResultWords);
  if (Half(kOptionsA + options_a::kDiagnosticLevel) >= 4) SetWord(kSelectionModulus, 0);
  guest::Fill(record + port::kSelectionList, 0,
              port::kSelectionEntries * port::kSelectionEntrySize);
  const int32_t mode = Word(kMode);
  if (mode >= kFirstJoinMode && mode <= kLastJoinMode) {
    const uint32_t join =
        guest::Read32(kJoinRoutines + 4 * static_cast<uint32_t>(mode - kFirstJoinMode));
    CallNeighbour(ctx, join, {kind}, {.edi = record});
  } else {
    guest::Call(ctx, sub_0005D3F0, {kind}, {.edi = record});  // the modes without a table entry
  }
  guest::Return(ctx);
}

// (record) -> record: the round start's per-port counts.
GUEST_FUNCTION(00058B20) {
  const uint32_t record = guest::Arg(ctx, 0);
  SetWord(record + port::kWord64, 0);
  SetWord(record + port::kWord92, 0);
  SetWord(record + port::kWord76, Word(record + port::kWord76) + 1);
  ctx.eax = record;
  guest::Return(ctx);
}

// (record, kind): kind 0 a press of the port's own, 1 taken along by its partner.
GUEST_FUNCTION(00059460) {
  const uint32_t record = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  if (StateOf(record) == kPlaying) return guest::Return(ctx);
  guest::Call(ctx, sub_0005A1F0, {record, 0});
  uint16_t flags = PortFlags(record);
  flags = static_cast<uint16_t>((flags & ~port_flag::kPickConfirmed) | port_flag::kInGame);
  SetFlags(record, flags);
  if (kind == 0) PostMenuSound(ctx, kJoinSound);
  if (Word(kPhase) == 0) guest::Call(ctx, sub_00040CE0, {record, 0});
  if (Word(kStageCounter) != 0) SetFlags(record, PortFlags(record) | port_flag::kJoinedInStage);
  EnterPlay(record);
  guest::Call(ctx, sub_00058B40, {record, kind});
  guest::Call(ctx, sub_000407F0, {PortNumber(record), 0});
  guest::Return(ctx);
}

// (record, kind): the continue offer taken. A lone player gets an easier
// opponent.
GUEST_FUNCTION(00059500) {
  const uint32_t record = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  if (StateOf(record) == kPlaying) return guest::Return(ctx);
  guest::Call(ctx, sub_0005A1F0, {record, 1});
  guest::Call(ctx, sub_0003B9D0, {record, kind});
  PostMenuSound(ctx, kJoinSound);
  EnterPlay(record);
  SetHalf(record + port::kPlays, Half(record + port::kPlays) + 1);
  SetWord(record + port::kTimer, 0);
  ClearResults(record, port::kResults, 7);  // +56..+80
  SetWord(record + port::kContinues, Word(record + port::kContinues) + 1);
  SetWord(record + port::kWord92, 0);
  guest::Call(ctx, sub_000407F0, {PortNumber(record), 0});
  if (static_cast<int32_t>(guest::Call(ctx, sub_00040A90, {1})) <= 1) {
    // The difficulty is the low byte; the flag above it is always set again.
    const int32_t v = static_cast<int32_t>(guest::Read8(kDifficulty)) - kDifficultyRelief;
    SetWord(kDifficulty, static_cast<int32_t>(kDifficultyFlag) | (v < 0 ? 0 : std::min(v, 255)));
  }
  guest::Return(ctx);
}

// (record, kind): kind nonzero after a countdown ran out; the last port to
// go tells the phase machine.
GUEST_FUNCTION(000595B0) {
  const uint32_t record = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  if (StateOf(record) == kOut) return guest::Return(ctx);
  guest::Call(ctx, sub_0003B9D0, {record, kind});
  guest::Call(ctx, sub_0003B7C0, {record, kind});
  SetFlags(record, PortFlags(record) & port_flag::kActive);
  SetHalf(record + port::kState, kOut);
  SetWord(record + port::kTimer, 0);
  if (kind != 0) {
    SetFlags(record, PortFlags(record) | port_flag::kLeftAfterCountdown);
    if (guest::Call(ctx, sub_00040CB0) == 0) guest::Call(ctx, sub_00040900, {1});
  }
  guest::Return(ctx);
}
