// A fighter's per-frame decision: the state machine, its event and state
// routines and the attack selection, which hand each other proposals
// through six guest words rewritten at every run of the state machine.
//
// Chain convention: a routine returns -2 when it decided nothing and the
// chain goes on; any other value (-1 keeps the current move) ends the chain
// and is the state machine's result. A routine may leave a proposal in the
// candidate move or candidate command (move = command + 144) and return -2;
// the state machine's tail returns it.
#pragma once

#include <climits>
#include <cstdint>

#include "game/actors/actor_record.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::actors::decision {

constexpr uint32_t kPressMask = 0x9A5400, kCandidateMove = 0x9A5404, kCandidateCommand = 0x9A5408,
                   kRecentMask = 0x9A540C, kDirection = 0x9A5410, kDoubleTap = 0x9A5414;
// Raised by every intercept test; the decision step looks at it afterwards.
constexpr uint32_t kInterceptTests = 0x9C28F4;
constexpr int32_t kNoDecision = -2, kKeepMove = -1;
constexpr int32_t kCommandBase = 144, kAirborneMove = 34, kPoweredMove = 190;

// Image floats read at run time.
constexpr uint32_t kImageZero = 0x13FC68, kOnGroundThreshold = 0x13FD18;
// Option words: the set-up's switch for the option overrides, and GameOptions
// B's option word (+84) that holds them.
constexpr uint32_t kOptionsInForce = 0x9C1F6C, kOptionWord = 0x9BFB34;

inline uint32_t R(uint32_t a) {
  return guest::Read32(a);
}
inline int32_t S(uint32_t a) {
  return static_cast<int32_t>(guest::Read32(a));
}
inline int32_t S16(uint32_t a) {
  return static_cast<int16_t>(guest::Read16(a));
}
inline void W(uint32_t a, int32_t v) {
  guest::Write32(a, static_cast<uint32_t>(v));
}
inline void Or(uint32_t a, uint32_t bits) {
  guest::Write32(a, guest::Read32(a) | bits);
}
inline void Clear(uint32_t a, uint32_t bits) {
  guest::Write32(a, guest::Read32(a) & ~bits);
}
inline int32_t Phase(uint32_t actor) {
  return S(actor + kActorState) / 16;
}
inline bool SubStateZero(uint32_t actor) {
  return (R(actor + kActorState) & 0xF) == 0;
}
inline int32_t Candidate() {
  return S(kCandidateMove);
}
inline int32_t Propose(int32_t move) {
  W(kCandidateMove, move);
  return move;
}
inline void ProposeCommand(int32_t command) {
  W(kCandidateCommand, command);
}
inline int32_t TimeStep(uint32_t actor) {
  return S(actor + kActorTimeStep);
}
// The actor stands when its height above the ground is at most the image's
// threshold (an unordered compare counts as standing).
bool OnGround(const X86Context& ctx, uint32_t actor);

// A routine's result when an image table sent it into code it does not know:
// that code has already returned to the routine's caller.
constexpr int32_t kJumped = INT32_MIN;

// Sets eax and returns from the guest routine now running.
inline void Result(X86Context& ctx, int32_t v) {
  if (v == kJumped) return;
  ctx.eax = static_cast<uint32_t>(v);
  guest::Return(ctx);
}

}  // namespace game::actors::decision

// The state machine and its links.
GUEST_DECLARE(0003B280);  // (actor, 0) -> move, or -1
GUEST_DECLARE(00038F60);  // (actor, mode, sound select) ends the phase
GUEST_DECLARE(000390D0);  // (actor) -> 1 when it ended phase 3
GUEST_DECLARE(000393A0);  // (actor, 0) pending event moves
GUEST_DECLARE(00039600);  // (actor, 0) hit reaction
GUEST_DECLARE(00039AC0);  // (actor, 0) deferred intercept
GUEST_DECLARE(00039B20);  // (actor, 0) guard reaction
GUEST_DECLARE(000392B0);  // (actor) -> 36 or 37, or -1
GUEST_DECLARE(00039140);  // (actor) -> 0 intercept allowed, -1 not
GUEST_DECLARE(00039220);  // (actor) guard request from the input
GUEST_DECLARE(0003A310);  // (actor) ground routine
GUEST_DECLARE(0003A670);  // (actor) air routine
GUEST_DECLARE(00039E60);  // (actor) down routine
GUEST_DECLARE(0003A080);  // (actor) bit-12 routine
GUEST_DECLARE(0003A120);  // (actor) bit-9 routine
GUEST_DECLARE(0003A220);  // (actor) bit-10 routine
GUEST_DECLARE(0003A2F0);  // (actor) bit-5 routine
GUEST_DECLARE(0003A930);  // (actor, 0) attack selection
