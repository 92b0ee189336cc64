// Call-table handlers that create hand-coded effect objects at the parts of
// a character and fill their settings from the call's words or from a
// parameter record in the running script image. A closed gate creates
// nothing but consumes the same words; a creator that answers 0 ends the
// handler.
//
// Element lists of an EffectObject: cells from the one at word +16, each
// {+0 element, +8 next cell}, ending at a cell whose word +0 is 1.
#include "game/effects/glow_ribbon.h"
#include "game/effects/lens_flare.h"
#include "game/effects/lightning_trail.h"
#include "game/effects/node_trail.h"
#include "game/effects/swept_ribbon.h"
#include "game/object_scripts/object_scripts.h"
#include "game/resources/resource_cache.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::object_scripts;

namespace {

void Done(X86Context& ctx, uint32_t data, uint32_t words) {
  ctx.eax = data + 4 * words;
  guest::Return(ctx);
}

// The base of the script image the calling group runs: register 23 of its
// first thread.
uint32_t ScriptBase(uint32_t env) {
  return guest::Read32(guest::Read32(env + 16) + 92);
}

template <typename Visit>
void ForEachElement(uint32_t e, Visit visit) {
  uint32_t i = 0;
  for (uint32_t cell = guest::Read32(e + 16); guest::Read32(cell) != 1;
       cell = guest::Read32(cell + 8)) {
    visit(guest::Read32(cell), i++);
  }
}

// The settings words of the node effect objects, from D4 on.
void NodeEffectSettings(uint32_t e, uint32_t data) {
  for (uint32_t i = 0; i < 3; ++i) guest::Write32(e + 56 + 4 * i, D(data, 4 + i));
  WriteBigEndian(e + 76, D(data, 7));
  WriteBigEndian(e + 80, D(data, 8));
  guest::Write32(e + 104, D(data, 9));
  guest::Write32(e + 108, D(data, 10));
  guest::Write16(e + 92, static_cast<uint16_t>(D(data, 11)));
  guest::Write16(e + 94, static_cast<uint16_t>(D(data, 12)));
  guest::Write32(e + 116, D(data, 13));
}

void NodeEffect(X86Context& ctx, uint32_t object, uint32_t matrix, uint32_t data) {
  const uint32_t e =
      guest::Call(ctx, sub_000A81C0, {object, matrix, D(data, 1), D(data, 2), D(data, 3)});
  if (e != 0) NodeEffectSettings(e, data);
}

}  // namespace

// Node effect object at an actor's part.
GUEST_FUNCTION(00090A30) {
  const uint32_t object = guest::Arg(ctx, 1), data = guest::Arg(ctx, 2);
  if (EffectsOn()) NodeEffect(ctx, object, NodeMatrix(ctx, object, D(data, 0)), data);
  Done(ctx, data, 14);
}

// Node effect object at ModelNode D0 of the ModelInstance in W2.
GUEST_FUNCTION(00091870) {
  const uint32_t data = guest::Arg(ctx, 2);
  if (EffectsOn()) {
    NodeEffect(ctx, 0, ModelNodeScene(Word(2), D(data, 0)) + game::scene::kWorld, data);
  }
  Done(ctx, data, 14);
}

// Named effect: a resource name in the script image, its parameter block
// after the word that holds the name's terminator.
GUEST_FUNCTION(00090B00) {
  const uint32_t env = guest::Arg(ctx, 0), data = guest::Arg(ctx, 2);
  if (!EffectsOn()) return Done(ctx, data, 4);
  const uint32_t name = ScriptBase(env) + D(data, 0);
  const uint32_t resource = guest::Call(ctx, sub_000759B0, {name, 0});
  uint32_t q = name;
  for (;; q += 4) {
    const uint32_t w = guest::Read32(q);
    if ((w & 0xFF) == 0 || (w & 0xFF00) == 0 || (w & 0xFF0000) == 0 || (w >> 24) == 0) break;
  }
  q += 4;
  const uint32_t e =
      guest::Call(ctx, sub_000A80D0, {resource, guest::Read32(q), guest::Read32(q + 4)});
  if (e == 0) return Done(ctx, data, 4);
  for (uint32_t i = 0; i < 3; ++i) guest::Write32(e + 36 + 4 * i, D(data, 1 + i));
  guest::Write32(e + 60, guest::Read32(q + 8));
  const uint32_t n = guest::Read32(e + 32), arrays = q + 12;
  ForEachElement(e, [n, arrays](uint32_t element, uint32_t i) {
    guest::Write16(element + 80, guest::Read16(arrays + 2 * i));
    guest::Write16(element + 82, guest::Read16(arrays + 2 * (n + i)));
    guest::Write32(element + 84, guest::Read32(arrays + 4 * (n + i)));
    guest::Write32(element + 88, guest::Read32(arrays + 4 * (2 * n + i)));
  });
  Done(ctx, data, 4);
}

// Record-driven effect object; kind 1 takes the mirrored record of a facing
// actor, kind 2 replaces three settings with its own words.
GUEST_FUNCTION(00090BE0) {
  const uint32_t env = guest::Arg(ctx, 0), object = guest::Arg(ctx, 1), data = guest::Arg(ctx, 2);
  const uint32_t kind = D(data, 0);
  static constexpr uint32_t kWords[] = {2, 3, 5};
  if (kind > 2) return Done(ctx, data, 1);
  if (!EffectsOn()) return Done(ctx, data, kWords[kind]);
  const uint32_t offset = kind == 1 && Facing(object) ? D(data, 2) : D(data, 1);
  const uint32_t r = ScriptBase(env) + offset;
  auto R = [r](uint32_t i) { return guest::Read32(r + 4 * i); };
  const uint32_t e = guest::Call(ctx, sub_000A78B0, {object, R(0), R(1), R(2), R(3), R(4)});
  if (e == 0) return Done(ctx, data, kWords[kind]);
  guest::Write32(e + 44, R(5));
  guest::Write16(e + 36, static_cast<uint16_t>(kind == 2 ? D(data, 2) : R(6)));
  guest::Write16(e + 38, static_cast<uint16_t>(kind == 2 ? D(data, 3) : R(7)));
  guest::Write32(e + 52, kind == 2 ? D(data, 4) : R(8));
  guest::Write32(e + 40, R(9));
  const uint32_t count = guest::Read16(e + 24), elements = guest::Read32(e + 20);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t element = elements + 52 * k, part = R(10 + 5 * k);
    guest::Write32(element + 4, kind == 1
                                    ? ModelNodeScene(guest::Read32(object + kActorInstance), part) +
                                          game::scene::kWorld
                                    : NodeMatrix(ctx, object, part));
    for (uint32_t i = 0; i < 3; ++i) guest::Write32(element + 8 + 4 * i, R(11 + 5 * k + i));
    guest::Write32(element + 48, R(14 + 5 * k));
  }
  Done(ctx, data, kWords[kind]);
}

// Effect object with inline (kind 0) or recorded (kind 1) parameters.
GUEST_FUNCTION(000911A0) {
  const uint32_t env = guest::Arg(ctx, 0), object = guest::Arg(ctx, 1), data = guest::Arg(ctx, 2);
  const uint32_t kind = D(data, 0);
  if (kind > 1) return Done(ctx, data, 1);
  const uint32_t words = kind == 0 ? 16 : 2;
  if (!EffectsOn()) return Done(ctx, data, words);
  const uint32_t p = kind == 0 ? data + 4 : ScriptBase(env) + D(data, 1);
  auto P = [p](uint32_t i) { return guest::Read32(p + 4 * i); };
  const uint32_t e =
      guest::Call(ctx, sub_000A7C60, {P(0), NodeEffectResource(ctx), object, P(1), P(2), P(3)});
  if (e == 0) return Done(ctx, data, words);
  WriteDrawClass(ctx, e + 24, P(4));
  guest::Write16(e + 60, static_cast<uint16_t>(P(5)));
  guest::Write16(e + 62, static_cast<uint16_t>(P(6)));
  guest::Write32(e + 68, P(7));
  guest::Write32(e + 76, P(8));
  guest::Write32(e + 80, P(9));
  guest::Write32(e + 84, P(10));
  ForEachElement(e, [&ctx, object, &P](uint32_t element, uint32_t j) {
    guest::Write32(element + 16, NodeMatrix(ctx, object, P(11 + 4 * j)));
    for (uint32_t i = 0; i < 3; ++i) guest::Write32(element + 20 + 4 * i, P(12 + 4 * j + i));
  });
  Done(ctx, data, words);
}

// Effect object at a part, with sparks enabled only.
GUEST_FUNCTION(00091F00) {
  const uint32_t object = guest::Arg(ctx, 1), data = guest::Arg(ctx, 2), kind = D(data, 0);
  if (kind > 1) return Done(ctx, data, 1);
  const uint32_t words = kind == 0 ? 9 : 12;
  if (!EffectsOn() || !SparksOn()) return Done(ctx, data, words);
  const uint32_t e = guest::Call(ctx, sub_000A82B0, {object, 0, D(data, 3), D(data, 4)});
  if (e == 0) return Done(ctx, data, words);
  guest::Write32(e + 20, NodeMatrix(ctx, object, D(data, 1)));
  if (D(data, 2) == 0) guest::Write32(e, 0x10008);
  if (D(data, 2) == 1) guest::Write32(e, 0x20008);
  guest::Write32(e + 72, 5);
  for (uint32_t i = 0; i < 3; ++i)
    guest::Write16(e + 86 + 2 * i, static_cast<uint16_t>(D(data, 5 + i)));
  guest::Write32(e + 76, D(data, 8));
  if (kind == 1) {
    for (uint32_t i = 0; i < 3; ++i) guest::Write32(e + 24 + 4 * i, D(data, 9 + i));
  }
  Done(ctx, data, words);
}
