// The phase machine's reactions to the ports: a port joining, the last
// player gone, everybody lost, the between-rounds step, and the mark of the
// first port that joined. Every phase change restarts the phase's frame count.
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/match_setup/stage_sequences.h"
#include "runtime/cpu/image_table.h"

using namespace match_setup;

namespace {

constexpr uint32_t kJoinBodies[] = {0x40805, 0x4082D, 0x4084C, 0x4086A, 0x4089B};
constexpr guest::JumpTable kJoinSteps{"port join reactions by phase", 0x4089C, kJoinBodies};
enum { kPrepare, kAnnounce, kAnnounceIfMarked, kPhaseFour, kJoinNothing };

constexpr uint32_t kGoneBytes = 0x4099C;
constexpr uint32_t kGoneBodies[] = {0x40918, 0x4095B};
constexpr guest::JumpTable kGoneSteps{"last player gone by phase", 0x40994, kGoneBodies};
enum { kByMode, kGoneNothing };

constexpr uint32_t kGoneModeBytes = 0x409AE;
constexpr uint32_t kGoneModeBodies[] = {0x40933, 0x4095B, 0x4095C};
constexpr guest::JumpTable kGoneModeSteps{"last player gone by mode", 0x409A4, kGoneModeBodies};
enum { kGameOver, kGoneModeNothing, kEnding };

// Parameters of the broadcast of task message 0x4000.
enum Announcement : uint32_t {
  kAnnounceGameOver = 0,
  kAnnounceAllLost = 1,
  kAnnounceJoinMarked = 2,
  kAnnounceJoin = 3,
  kAnnounceEnding = 6
};

constexpr uint32_t kLastJoinPhase = 6;

uint32_t Announce(X86Context& ctx, uint32_t parameter) {
  return guest::Call(ctx, sub_00049FD0, {parameter});
}

void EnterPhase(int32_t phase) {
  SetWord(kPhase, phase);
  SetWord(kFramesInPhase, 0);
}

bool Marked() {
  return (guest::Read32(kFlags) & flag::kFirstJoinMarks) != 0;
}

}  // namespace

// (port, flags): port is not read.
GUEST_FUNCTION(000407F0) {
  const uint32_t flags = guest::Arg(ctx, 1);
  const uint32_t phase = guest::Read32(kPhase);
  if (phase > kLastJoinPhase) return guest::Return(ctx);
  switch (kJoinSteps.Case(phase)) {
    case kPrepare:
      guest::Call(ctx, sub_0003FE20, {0});
      guest::Write32(kFlags, flags);
      EnterPhase(6);
      break;
    case kAnnounce:
      Announce(ctx, kAnnounceJoin);
      guest::Write32(kFlags, flags);
      SetWord(kFramesInPhase, 0);
      break;
    case kAnnounceIfMarked:
      if (Marked()) {
        Announce(ctx, kAnnounceJoinMarked);
        SetWord(kFramesInPhase, 0);
      }
      break;
    case kPhaseFour:
      if (Marked()) {
        Announce(ctx, kAnnounceJoinMarked);
        guest::Write32(kFlags, flag::kHoldJoined);
        EnterPhase(4);
      }
      break;
    case kJoinNothing:
      break;
    default:
      return kJoinSteps.Jump(ctx, phase);
  }
  guest::Return(ctx);
}

// (flags): the last playing port has gone.
GUEST_FUNCTION(00040900) {
  const uint32_t flags = guest::Arg(ctx, 0);
  const uint32_t phase = guest::Read32(kPhase);
  if (phase > kLastJoinPhase) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(kGoneBytes, phase);
  switch (kGoneSteps.Case(entry)) {
    case kByMode:
      break;
    case kGoneNothing:
      return guest::Return(ctx);
    default:
      return kGoneSteps.Jump(ctx, entry);
  }
  const uint32_t mode = guest::Read32(kMode);
  if (mode - 2 > 7) return guest::Return(ctx);
  const uint32_t mode_entry = guest::ByteTableEntry(kGoneModeBytes, mode);
  switch (kGoneModeSteps.Case(mode_entry)) {
    case kGameOver:
      Announce(ctx, kAnnounceGameOver);
      guest::Write32(kFlags, flags);
      EnterPhase(2);
      break;
    case kGoneModeNothing:
      break;
    case kEnding:
      SetWord(kFlags, 1);
      EnterPhase(7);
      SetWord(kEndingStep, 3);
      ctx.eax = Announce(ctx, kAnnounceEnding);
      break;
    default:
      return kGoneModeSteps.Jump(ctx, mode_entry);
  }
  guest::Return(ctx);
}

// (flags, w): between rounds; w goes to the between-rounds screen.
GUEST_FUNCTION(000408C0) {
  const uint32_t flags = guest::Arg(ctx, 0), w = guest::Arg(ctx, 1);
  if (guest::Read32(kPhase) <= 7) {
    SetWord(kFramesInPhase, 0);
    SetWord(kEndingStep, 0);
    guest::Write32(kFlags, flags | flag::kRoundUnderWay);
    SetWord(kPhase, 6);
    guest::Call(ctx, sub_0005E5B0, {w});
  }
  guest::Return(ctx);
}

// Everybody lost: the continue countdowns start, and with nobody left in
// play the match waits in phase 1.
GUEST_FUNCTION(00040BC0) {
  const int32_t mode = Word(kMode);
  if (mode != 2 && mode != 6 && mode != 9) return guest::Return(ctx);
  for (int32_t p = 0; p < PortCount(); ++p) {
    const uint32_t record = PortRecord(static_cast<uint32_t>(p));
    if (StateOf(record) == kCountdown && Word(record + port::kTimer) < 0)
      SetWord(record + port::kTimer, kCountdownStart);
  }
  const int32_t phase = Word(kPhase);
  if (guest::Call(ctx, sub_00040A90, {0}) == 0 && (phase == 0 || (phase >= 2 && phase <= 7))) {
    Announce(ctx, kAnnounceAllLost);
    SetWord(kFlags, 0);
    EnterPhase(1);
  }
  guest::Return(ctx);
}

// (record, mode): mode 0 marks the record only when no port has the mark,
// mode 1 moves the mark to it.
GUEST_FUNCTION(00040CE0) {
  const uint32_t record = guest::Arg(ctx, 0), mode = guest::Arg(ctx, 1);
  const auto mark = [](uint32_t r, bool on) {
    const uint8_t b = guest::Read8(r + port::kFlags);
    guest::Write8(r + port::kFlags, static_cast<uint8_t>(on ? b | port_flag::kFirstJoiner
                                                            : b & ~port_flag::kFirstJoiner));
  };
  if (mode == 0) {
    for (int32_t p = 0; p < PortCount(); ++p) {
      if ((guest::Read8(PortRecord(static_cast<uint32_t>(p))) & port_flag::kFirstJoiner) != 0)
        return guest::Return(ctx);
    }
    mark(record, true);
  } else if (mode == 1) {
    for (int32_t p = 0; p < PortCount(); ++p) mark(PortRecord(static_cast<uint32_t>(p)), false);
    mark(record, true);
  }
  guest::Return(ctx);
}
