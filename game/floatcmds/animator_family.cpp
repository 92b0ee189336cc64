// The value-animator family's dispatch, its pool and list, and the cancel
// and clear commands. The creating commands are in animator_*.cpp.
#include "game/floatcmds/animators.h"
#include "runtime/cpu/guest_function.h"

namespace game::floatcmds {

using namespace animator;

uint32_t TakeAnimator() {
  // No pool before the object-script module has started.
  const uint32_t header = guest::Read32(kPoolHeader);
  if (header == 0) return 0;
  const uint32_t head = guest::Read32(header);
  if (head == 0) return 0;
  guest::Write32(header, guest::Read32(head));
  return head + 4;
}

void LinkAnimator(uint32_t env, uint32_t x) {
  const uint32_t sentinel = env + group::kAnimators, first = guest::Read32(sentinel + 8);
  guest::Write32(x + kNode, x);
  guest::Write32(x + kPrevious, sentinel);
  guest::Write32(x + kNext, first);
  guest::Write32(first + 4, x + kNode);
  guest::Write32(sentinel + 8, x + kNode);
}

uint32_t NewAnimator(uint32_t env, Kind kind) {
  const uint32_t x = TakeAnimator();
  if (x == 0) return 0;
  LinkAnimator(env, x);
  guest::Write16(x + kKind, kind);
  return x;
}

void ReturnAnimator(uint32_t x) {
  const uint32_t header = guest::Read32(kPoolHeader);
  guest::Write32(x - 4, guest::Read32(header));
  guest::Write32(header, x - 4);
}

void EndAnimator(uint32_t x) {
  const uint32_t previous = guest::Read32(x + kPrevious), next = guest::Read32(x + kNext);
  guest::Write32(next + 4, previous);
  guest::Write32(previous + 8, next);
  ReturnAnimator(x);
}

namespace {

// f(node) for every node of the group's list; the next link is read before
// f runs, so f may end the animator.
template <class F>
void ForListNodes(uint32_t env, F f) {
  for (uint32_t node = guest::Read32(env + group::kAnimatorsNext);
       guest::Read32(node) != kSentinelValue;) {
    const uint32_t next = guest::Read32(node + 8);
    f(node);
    node = next;
  }
}

uint32_t Body(Command& c, uint32_t body) {
  if (body == 0x9B965) {
    ForListNodes(c.env, [](uint32_t node) { EndAnimator(guest::Read32(node)); });
    return c.ip + 4;
  }
  if (body == 0x9B8EF) {
    OperandList o(c);
    if (!o.Single()) return BadOperand(kAnimatorFamily, c);
    const uint32_t handle = Load(o[0]);
    bool found = false;
    ForListNodes(c.env, [&](uint32_t node) {
      if (found || guest::Read32(node) != handle) return;
      found = true;
      EndAnimator(handle);
    });
    return o.end();
  }
  for (auto command : {AddressRampCommand, ModelRampCommand, NodeMotionCommand, LaunchCommand}) {
    const uint32_t next = command(c, body);
    if (next != kNoAnimatorCommand) return next;
  }
  return NoCommand(kAnimatorFamily, c);
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(0009A350) {
  game::script::RunFamily(ctx, game::floatcmds::kAnimatorFamily, game::floatcmds::Body);
}
