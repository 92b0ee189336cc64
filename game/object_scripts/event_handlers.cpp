// Call-table handlers that turn a call into an object event: each copies its
// inline words and the part matrices, positions and directions they name into
// the event globals, then signals the groups. Each returns the address after
// the words it consumed.
#include "game/maths/guest_floats.h"
#include "game/object_scripts/object_scripts.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::object_scripts;

namespace {

constexpr uint32_t kColourScale = 0x140ACC;

struct Handler {
  X86Context& ctx;
  uint32_t object, data;

  Handler(X86Context& c) : ctx(c), object(guest::Arg(c, 1)), data(guest::Arg(c, 2)) {}
  uint32_t d(uint32_t i) const { return D(data, i); }
  uint32_t Node(uint32_t part) const { return NodeMatrix(ctx, object, part); }
  // P[first..] = D[from..] for count words.
  void Messages(uint32_t first, uint32_t from, uint32_t count) const {
    for (uint32_t i = 0; i < count; ++i) Message(first + i) = d(from + i);
  }
  void Values(uint32_t first, uint32_t from, uint32_t count) const {
    for (uint32_t i = 0; i < count; ++i) Value(first + i) = d(from + i);
  }
  void Position(uint32_t from) const {
    for (uint32_t i = 0; i < 3; ++i) guest::Write32(kEventPosition + 4 * i, d(from + i));
  }
  void Finish(uint32_t words) {
    SignalObjectEvent(ctx);
    ctx.eax = data + 4 * words;
    guest::Return(ctx);
  }
};

// The three-operand forms: W2 the target record, W3 the event object; the
// event code is the halfword just before the data.
void PostThreeOperand(Handler& h) {
  guest::Write32(kEventTarget, TargetOf(Word(2)));
  guest::Write32(kEventCode, guest::Read16(h.data - 4));
  Word(0) = Word(3);
}

}  // namespace

GUEST_FUNCTION(00090020) {
  Handler h(ctx);
  h.Finish(0);
}

GUEST_FUNCTION(00090040) {
  Handler h(ctx);
  Message(0) = h.d(0);
  Word(1) = h.Node(h.d(0));
  h.Finish(1);
}

GUEST_FUNCTION(00090090) {
  Handler h(ctx);
  Word(1) = h.Node(h.d(0));
  Message(0) = h.d(1);
  Value(0) = h.d(1);
  Message(1) = h.d(0);
  h.Finish(2);
}

GUEST_FUNCTION(000900F0) {
  Handler h(ctx);
  Word(1) = h.Node(h.d(0));
  Word(2) = h.Node(h.d(1));
  h.Finish(2);
}

GUEST_FUNCTION(00090160) {
  Handler h(ctx);
  h.Messages(0, 0, 3);
  h.Values(0, 0, 3);
  h.Finish(3);
}

GUEST_FUNCTION(000901B0) {
  Handler h(ctx);
  Word(1) = h.Node(h.d(0));
  h.Messages(0, 0, 3);
  h.Values(0, 1, 2);
  h.Finish(3);
}

GUEST_FUNCTION(00090220) {
  Handler h(ctx);
  Word(1) = h.Node(h.d(0));
  Message(0) = h.d(1);
  Value(0) = h.d(2);
  h.Finish(3);
}

GUEST_FUNCTION(000905D0) {
  Handler h(ctx);
  Word(1) = h.Node(h.d(0));
  Word(2) = NodeMatrix(ctx, guest::Read32(h.object + kActorOpponent), h.d(1));
  Message(0) = h.d(0);
  Message(1) = h.d(1);
  h.Finish(2);
}

GUEST_FUNCTION(00090640) {
  Handler h(ctx);
  Word(1) = h.Node(h.d(0));
  h.Messages(0, 0, 5);
  h.Values(1, 1, 4);
  h.Finish(5);
}

GUEST_FUNCTION(000908D0) {
  Handler h(ctx);
  Word(1) = h.Node(h.d(0));
  h.Messages(0, 0, 2);
  Value(1) = h.d(1);
  h.Position(2);
  h.Finish(5);
}

GUEST_FUNCTION(00091FD0) {
  Handler h(ctx);
  Word(1) = h.Node(h.d(0));
  h.Messages(0, 0, 4);
  h.Values(1, 1, 3);
  h.Position(4);
  h.Finish(7);
}

// Event with a direction at a part, the yaw mirrored for a facing actor.
GUEST_FUNCTION(00091E30) {
  Handler h(ctx);
  TurnedDirection(ctx, kEventPosition, h.Node(h.d(1)), h.d(2), MirroredYaw(h.object, h.d(3)));
  Word(1) = h.Node(h.d(0));
  Message(0) = h.d(0);
  Value(0) = h.d(4);
  h.Finish(5);
}

GUEST_FUNCTION(00092060) {
  Handler h(ctx);
  TurnedDirection(ctx, kEventPosition, h.Node(h.d(1)), h.d(2), MirroredYaw(h.object, h.d(3)));
  Word(1) = h.Node(h.d(0));
  Message(0) = h.d(0);
  h.Messages(1, 4, 3);
  h.Values(1, 4, 3);
  h.Finish(7);
}

// Event with a colour value and, for kind 4, a direction. A kind the game
// does not use consumes the short form, so the script never runs its data.
GUEST_FUNCTION(00090940) {
  Handler h(ctx);
  Word(1) = h.Node(h.d(0));
  h.Messages(0, 1, 4);
  maths::Fstp(kEventValues,
              maths::Real(ctx, static_cast<double>(h.d(1) >> 24)) * maths::Fld(ctx, kColourScale));
  Value(1) = h.d(5);
  uint32_t words = 6;
  if (h.d(2) == 4) {
    TurnedDirection(ctx, kEventPosition, h.Node(h.d(6)), h.d(7), h.d(8));
    words = 9;
  }
  h.Finish(words);
}

// Three-operand event at a model node: W2 target, W3 object, W4 ModelInstance.
GUEST_FUNCTION(00092150) {
  Handler h(ctx);
  const uint32_t m = ModelNodeScene(Word(4), h.d(0)) + game::scene::kWorld;
  Word(1) = m;
  h.Messages(0, 0, 3);
  h.Values(1, 1, 2);
  PositionOf(kEventPosition, m);
  PostThreeOperand(h);
  h.Finish(3);
}

// Three-operand event at an actor's part: W2 target, W3 actor, W4 part.
GUEST_FUNCTION(00092210) {
  Handler h(ctx);
  const uint32_t m = NodeMatrix(ctx, Word(3), Word(4));
  Word(1) = m;
  Message(0) = Word(4);
  h.Messages(1, 0, 3);
  h.Values(1, 0, 3);
  PositionOf(kEventPosition, m);
  PostThreeOperand(h);
  h.Finish(3);
}
