// Questions about the set-up that the port machines, the set-up steps, the
// actor commands and scripts ask: counts of ports by state, flags of the
// current stage entry, a player's press, a port's game object.
//
// Several routines have second entry points that the game dispatches to on
// their own; each runs the rest of its routine from there:
//   0x409FC  the same as 0x40A00
//   0x40A6C  eax = bit 2 of the phase machine's flag byte
//   0x40A7C  the same as 0x40A80
//   0x40A88  eax = bit 1 of eax (the stage entry's flags)
//   0x40A98..0x40AD0  the port count of 0x40A90, entered at one of its steps
//                     with ecx = the count so far, edx = the port index and
//                     eax = that port's record; the argument stays at [esp+4].
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"

using namespace match_setup;

namespace {

constexpr int32_t kLongRunMode = 5, kLongRunStages = 1000;
constexpr int32_t kWideButtonMode = 10;
constexpr int32_t kPauseMenuDuel = 13, kDuelMode = 4, kDuelPorts = 2;

template <typename Pred>
uint32_t CountPorts(Pred pred) {
  uint32_t n = 0;
  for (int32_t p = 0; p < PortCount(); ++p)
    if (pred(PortRecord(static_cast<uint32_t>(p)))) ++n;
  return n;
}

void StageFlagQuery(X86Context& ctx) {
  ctx.eax = Word(kPhase) == 0 ? 0
            : (Word(kMode) == kLongRunMode && Word(kStageCounter) >= kLongRunStages) ||
                    (StageFlags() & kStageBit2) != 0
                ? 1
                : 0;
  guest::Return(ctx);
}

void EndAtContinueBit(X86Context& ctx) {
  ctx.eax = (guest::Read8(kPhaseFlags) >> 2) & 1;
  guest::Return(ctx);
}

void StageBit1FromEax(X86Context& ctx) {
  ctx.eax = (ctx.eax >> 1) & 1;
  guest::Return(ctx);
}

void StageBit1(X86Context& ctx) {
  ctx.eax = StageFlags();
  StageBit1FromEax(ctx);
}

// The steps of the ports-in-play count, in the order of its code.
enum CountStep { kTestCount, kLoopSetUp, kStateTwo, kStateThree, kCountOne, kLoopEnd, kFinish };

void PortsInPlayFrom(X86Context& ctx, CountStep step) {
  const bool playing_only = guest::Arg(ctx, 0) != 0;
  for (;;) {
    switch (step) {
      case kTestCount:
        step = PortCount() > 0 ? kLoopSetUp : kFinish;
        break;
      case kLoopSetUp:
        ctx.edx = 0;
        ctx.eax = kPorts;
        step = kStateTwo;
        break;
      case kStateTwo:
        step = StateOf(ctx.eax) == kPlaying ? kCountOne : kStateThree;
        break;
      case kStateThree:
        step = !playing_only && StateOf(ctx.eax) == kCountdown ? kCountOne : kLoopEnd;
        break;
      case kCountOne:
        ++ctx.ecx;
        step = kLoopEnd;
        break;
      case kLoopEnd:
        ++ctx.edx;
        ctx.eax += kPortRecordSize;
        step = static_cast<int32_t>(ctx.edx) < PortCount() ? kStateTwo : kFinish;
        break;
      case kFinish: {
        uint32_t n = ctx.ecx;
        // The duel's pause menu keeps both ports counted as in play.
        const uint32_t pause_data = guest::Read32(kPauseData);
        if (Word(kPhase) == 3 && Word(kMode) == kDuelMode && pause_data != 0 &&
            static_cast<int16_t>(guest::Read16(pause_data + kPauseDataMode)) == kPauseMenuDuel)
          n = kDuelPorts;
        if (n != guest::Read32(kPortsInPlay)) guest::Write32(kPortsInPlay, n);
        ctx.eax = n;
        return guest::Return(ctx);
      }
    }
  }
}

}  // namespace

// (port) -> the port's game object, 0 for a port outside 0..3.
GUEST_FUNCTION(00040580) {
  const uint32_t p = guest::Arg(ctx, 0);
  ctx.eax = p < kPortRecords ? guest::Read32(kActorTable + 4 * p) : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000409FC) {
  StageFlagQuery(ctx);
}
GUEST_FUNCTION(00040A00) {
  StageFlagQuery(ctx);
}

GUEST_FUNCTION(00040A40) {
  ctx.eax = Word(kPhase) != 0 && (StageFlags() & kStageBit6) != 0 ? 1 : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00040A60) {
  if (Word(kPhase) == 0) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  EndAtContinueBit(ctx);
}
GUEST_FUNCTION(00040A6C) {
  EndAtContinueBit(ctx);
}

GUEST_FUNCTION(00040A7C) {
  StageBit1(ctx);
}
GUEST_FUNCTION(00040A80) {
  StageBit1(ctx);
}
GUEST_FUNCTION(00040A88) {
  StageBit1FromEax(ctx);
}

// (a) -> ports in state 2, and in state 3 too when a is 0; kept in 0x9C18F8.
GUEST_FUNCTION(00040A90) {
  ctx.ecx = 0;
  PortsInPlayFrom(ctx, kTestCount);
}
GUEST_FUNCTION(00040A98) {
  PortsInPlayFrom(ctx, kTestCount);
}
GUEST_FUNCTION(00040A9C) {
  PortsInPlayFrom(ctx, kLoopSetUp);
}
GUEST_FUNCTION(00040AB0) {
  PortsInPlayFrom(ctx, kStateTwo);
}
GUEST_FUNCTION(00040ABC) {
  PortsInPlayFrom(ctx, kStateThree);
}
GUEST_FUNCTION(00040AC4) {
  PortsInPlayFrom(ctx, kCountOne);
}
GUEST_FUNCTION(00040ACC) {
  PortsInPlayFrom(ctx, kLoopEnd);
}
GUEST_FUNCTION(00040AD0) {
  PortsInPlayFrom(ctx, kFinish);
}

// Active ports that are out.
GUEST_FUNCTION(00040B10) {
  ctx.eax = CountPorts([](uint32_t r) { return Active(r) && StateOf(r) == kOut; });
  guest::Return(ctx);
}

GUEST_FUNCTION(00040B40) {
  ctx.eax = CountPorts([](uint32_t r) { return StateOf(r) == kCountdown; });
  guest::Return(ctx);
}

// The number the first countdown shows, or -1 without one.
GUEST_FUNCTION(00040B70) {
  ctx.eax = static_cast<uint32_t>(-1);
  for (int32_t p = 0; p < PortCount(); ++p) {
    const uint32_t record = PortRecord(static_cast<uint32_t>(p));
    if (StateOf(record) != kCountdown) continue;
    ctx.eax = static_cast<uint32_t>(Word(record + port::kTimer) / kCountdownStep);
    break;
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00040CB0) {
  ctx.eax = CountPorts([](uint32_t r) {
    const int16_t s = StateOf(r);
    return s == kHeld || s == kPlaying;
  });
  guest::Return(ctx);
}

// Ports in play whose pick is not confirmed.
GUEST_FUNCTION(00040DE0) {
  ctx.eax = CountPorts([](uint32_t r) {
    const int16_t s = StateOf(r);
    return (s == kPlaying || s == kCountdown) &&
           (guest::Read8(r + port::kFlags) & port_flag::kPickConfirmed) == 0;
  });
  guest::Return(ctx);
}

// (s) -> 1 when a player in the match pressed start (s = 0) or start or
// confirm (s nonzero); in mode 10 any port's start counts.
GUEST_FUNCTION(00040D50) {
  const bool wide = guest::Arg(ctx, 0) != 0;
  ctx.eax = 0;
  for (int32_t p = 0; p < PortCount() && ctx.eax == 0; ++p) {
    const uint32_t record = PortRecord(static_cast<uint32_t>(p));
    const int16_t state = StateOf(record);
    const int32_t timer = Word(record + port::kTimer);
    const uint32_t pressed = PadWord(static_cast<uint32_t>(p), pad::kPressed);
    const bool in_match =
        (state == kCountdown && timer < 0) || (state == kPlaying && timer >= kInMatchAfterFrames);
    if (in_match && (pressed & (wide ? kPressStart | kPressConfirm : kPressStart)) != 0)
      ctx.eax = 1;
    if (Word(kMode) == kWideButtonMode && (pressed & kPressStart) != 0) ctx.eax = 1;
  }
  guest::Return(ctx);
}
