// The per-port state machine, one frame per port from the set-up task, and a
// lost round reported by the round-result commands. Which behaviour a state
// or mode runs comes from the game image's tables; their blocks are known by
// their order in the routines' code.
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/image_table.h"

using namespace match_setup;

namespace {

// Moves a port between out, held, playing, countdown and leaving, with one timer per port whose
// meaning depends on the state. The first routine runs a frame of the current state; the second
// turns a lost round into a countdown, a departure or a restart, which the first then carries on.
// Joining, continuing and leaving go through called routines. In the countdown a negative timer
// means waiting: it stands still until the everybody-lost routine, or the lost-round routine
// itself, gives it the start value.
constexpr guest::JumpTable kStateBlocks =
    guest::JumpTable::Ranked("port states", 0x59938, 5, 0x59670, 0x59938);
constexpr guest::JumpTable kJoinReactions =
    guest::JumpTable::Ranked("port join reactions", 0x5994C, 12, 0x59670, 0x59938);
enum { kReactFirstMark, kReactAlone, kReactPairInPhase0, kReactPair, kReactQuit, kReactNone };
constexpr int32_t kFirstReactionMode = 2, kLastReactionMode = 13;

constexpr guest::JumpTable kLostRound =
    guest::JumpTable::Ranked("lost round by mode", 0x59AC4, 8, 0x59A00, 0x59AC4);
enum { kLostRanking, kLostByOutcome, kLostRestart, kLostNothing };
constexpr int32_t kFirstLostMode = 2, kLastLostMode = 9;

constexpr int32_t kRecentlyLeftFrames = 180;
constexpr uint32_t kSetupFlagsSuspend = 0x40;

// Flipping the lowest bit pairs the ports: 0 with 1, 2 with 3.
uint32_t Partner(uint32_t record) {
  return PortRecord(PortNumber(record) ^ 1);
}
uint32_t Pressed(uint32_t record) {
  return PadWord(PortNumber(record), pad::kPressed);
}
bool Paused() {
  return guest::Read16(kPauseWord) != 0;
}
// Reads the low byte of kFlags, so a bit of 0x100 or above would test as clear.
bool SetupFlag(uint32_t bit) {
  return (guest::Read8(kFlags) & bit) != 0;
}
int32_t Timer(uint32_t record) {
  return Word(record + port::kTimer);
}
void SetTimer(uint32_t record, int32_t t) {
  SetWord(record + port::kTimer, t);
}
void Join(X86Context& ctx, uint32_t record, uint32_t kind) {
  guest::Call(ctx, sub_00059460, {record, kind});
}
void Leave(X86Context& ctx, uint32_t record, uint32_t kind) {
  guest::Call(ctx, sub_000595B0, {record, kind});
}

// A port that recently left stops the other port's participation display;
// only the pair of ports 0 and 1 in mode 2 has one.
void RecentlyLeft(X86Context& ctx, uint32_t record) {
  if ((PortFlags(record) & port_flag::kLeftAfterCountdown) == 0) return;
  // Out has just advanced the timer, so the mark goes on the frame that reaches 180; the display
  // call below is still made on that frame.
  if (Timer(record) >= kRecentlyLeftFrames)
    guest::Write16(record + port::kFlags,
                   PortFlags(record) & static_cast<uint16_t>(~port_flag::kLeftAfterCountdown));
  if (Word(kMode) != 2) return;
  const uint32_t number = PortNumber(record);
  if (number > 1 || StateOf(Partner(record)) == kOut) return;
  // The argument is the partner's number plus one: port 1 passes 1, port 0 passes 2.
  guest::Call(ctx, sub_0007AD70, {number == 1 ? 1u : 2u});
}

// False when an unknown reaction entry took over the rest of the routine.
bool Out(X86Context& ctx, uint32_t record) {
  // Counts before the early returns, so time spent out also passes during a pause or between
  // rounds.
  SetTimer(record, Timer(record) + 1);
  RecentlyLeft(ctx, record);
  if (guest::Call(ctx, sub_00040B40) == 1 || Paused() || SetupFlag(flag::kRoundUnderWay))
    return true;
  const uint32_t pressed = Pressed(record);
  if (Word(kPhase) == 0) {
    if ((pressed & (kPressStart | kPressConfirm)) == 0) return true;
    guest::Write32(kLastPort, PortNumber(record));
    // Loads the match options before the mode is looked at, so a join from phase 0 starts with the
    // current ones.
    guest::Call(ctx, sub_0003FB60, {kOptionsB});
  } else if ((pressed & kPressStart) == 0) {
    return true;
  }
  const int32_t mode = Word(kMode);
  if (mode < kFirstReactionMode || mode > kLastReactionMode) return true;
  const uint32_t index = static_cast<uint32_t>(mode - kFirstReactionMode);
  int32_t phase = Word(kPhase);
  switch (kJoinReactions.Case(index)) {
    case kReactFirstMark:
      if (guest::Call(ctx, sub_00040A40) != 0) return true;
      // From here phase holds this call's result instead of the match phase, and the shared case
      // below joins when it is 0.
      phase = static_cast<int32_t>(guest::Call(ctx, sub_00040A60));
      [[fallthrough]];
    case kReactAlone:
      if (phase == 0) Join(ctx, record, 0);
      return true;
    case kReactPairInPhase0:
      if (phase != 0) return true;
      [[fallthrough]];
    case kReactPair:
      Join(ctx, record, 0);
      Join(ctx, Partner(record), 1);
      return true;
    case kReactQuit:
      guest::Call(ctx, sub_000413E0, {0});
      // Written after the call, so this main mode stands whatever the call stores there.
      SetWord(kMainMode, kModeReaction);
      return true;
    case kReactNone:
      return true;
    default:
      kJoinReactions.Jump(ctx, index);
      return false;
  }
}

// The timer runs in every phase, and the pad merge compares it with kInMatchAfterFrames; the play
// frames count in phase 3 alone.
void Playing(uint32_t record) {
  guest::Write32(kLastPort, PortNumber(record));
  if (Word(kPhase) == 3) SetWord(record + port::kPlayFrames, Word(record + port::kPlayFrames) + 1);
  SetTimer(record, Timer(record) + 1);
}

// The continue offer: 1140 frames shown as 9..0 (timer / 114); a press skips
// the rest of the number shown, and the first 20 frames take no continue.
void Countdown(X86Context& ctx, uint32_t record) {
  const int32_t mode = Word(kMode);
  if ((mode != 2 && mode != 6 && mode != 9) || guest::Call(ctx, sub_00040A60) != 0)
    return Leave(ctx, record, 1);
  const int32_t shown = Timer(record);
  // Leaves a waiting timer of -1 alone, and freezes a running one during a pause or between
  // rounds.
  if (shown < 0 || Paused() || SetupFlag(flag::kRoundUnderWay)) return;
  const uint32_t pressed = Pressed(record);
  int32_t t = shown;
  if ((pressed & (kPressStart | kPressConfirm)) != 0) {
    // Rounds down to the last frame of the number shown: 500 becomes 456, still a 4, and the
    // decrement below makes it 455, a 3.
    t = t / kCountdownStep * kCountdownStep;
    SetTimer(record, t);
  }
  // Tests the timer as it was before the skip. It counts down, so the opening frames are the ones
  // at or above kCountdownGrace.
  if (shown >= kCountdownGrace) {
    --t;
  } else if ((pressed & kPressStart) != 0) {
    guest::Call(ctx, sub_00059500, {record, 0});
    return;
  } else if (t != 0) {
    // A skip from below 114 gives 0, which must stay 0: at -1 the port would look as if it were
    // waiting and would not leave.
    --t;
  }
  SetTimer(record, t);
  // True on the frame the number changes, for example 455 = 3 * 114 + 113.
  if (t % kCountdownStep == kCountdownStep - 1) PostMenuSound(ctx, kCountSound);
  if (Timer(record) == 0) Leave(ctx, record, 1);
}

}  // namespace

// (record): one frame of the port's machine.
GUEST_FUNCTION(00059670) {
  const uint32_t record = guest::Arg(ctx, 0);
  // Read unsigned, so a negative state is above kLeaving and is ignored too.
  const uint16_t state = guest::Read16(record + port::kState);
  if (!Active(record) || SetupFlag(kSetupFlagsSuspend) || state > kLeaving)
    return guest::Return(ctx);
  switch (kStateBlocks.Case(state)) {
    case kOut:
      if (!Out(ctx, record)) return;
      break;
    case kHeld:
      if (SetupFlag(flag::kHoldJoined)) {
        SetTimer(record, Timer(record) + 1);
        break;
      }
      // The timer is not reset, so frames spent held count towards the playing time; the first
      // playing frame runs in this same call.
      SetHalf(record + port::kState, kPlaying);
      Playing(record);
      break;
    case kPlaying:
      Playing(record);
      break;
    case kCountdown:
      Countdown(ctx, record);
      break;
    case kLeaving:
      SetTimer(record, Timer(record) - 1);
      if (Timer(record) == 0) Leave(ctx, record, 0);
      break;
    default:
      return kStateBlocks.Jump(ctx, state);
  }
  guest::Return(ctx);
}

// (record, outcome): outcome 0 offers a continue, 1 ends the port's game.
GUEST_FUNCTION(00059A00) {
  const uint32_t record = guest::Arg(ctx, 0), outcome = guest::Arg(ctx, 1);
  const int16_t state = StateOf(record);
  const int32_t mode = Word(kMode);
  // A port already counting down ignores a further report, so its countdown is not restarted.
  if (state == kOut || state == kCountdown || mode < kFirstLostMode || mode > kLastLostMode)
    return guest::Return(ctx);
  const uint32_t index = static_cast<uint32_t>(mode - kFirstLostMode);
  switch (kLostRound.Case(index)) {
    case kLostRanking: {
      const int32_t place = static_cast<int32_t>(guest::Call(ctx, sub_0005A730, {record, 1}));
      if (place >= 0) {
        // An empty first byte means no initials are stored, and the default name is entered
        // instead.
        const uint32_t name = guest::Read8(kOptionsB + options_b::kInitials) != 0
                                  ? kOptionsB + options_b::kInitials
                                  : neighbour::kDefaultName;
        guest::Call(ctx, sub_0005A860, {static_cast<uint32_t>(place), record, name, 1});
      }
      [[fallthrough]];
    }
    case kLostByOutcome:
      if (outcome == 0) {
        // State and timer are set before the call below, so it sees this port as lost. When it
        // returns 0 the timer stays at -1 for the everybody-lost routine to start.
        SetHalf(record + port::kState, kCountdown);
        SetTimer(record, -1);
        if (guest::Call(ctx, sub_00040A90, {0}) != 0) SetTimer(record, kCountdownStart);
      } else if (outcome == 1) {
        Leave(ctx, record, 1);
      }
      break;
    case kLostRestart:
      SetHalf(record + port::kState, kPlaying);
      // From 0 the port has to reach kInMatchAfterFrames again before its pad is merged.
      SetTimer(record, 0);
      guest::Call(ctx, sub_00040900, {1});
      break;
    case kLostNothing:
      break;
    default:
      return kLostRound.Jump(ctx, index);
  }
  guest::Return(ctx);
}
