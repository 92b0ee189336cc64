// The collision debug overlay: the probe list's shape groups, a fighter's
// attack, hurt and body shapes, and an indicator of facing, pitch and attack
// values at the model's root. It draws only; no game state changes.
#include "game/actors/actor_record.h"
#include "game/actors/launch_helpers.h"
#include "game/match_setup/setup_block.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_product.h"
#include "game/maths/rotation.h"
#include "game/maths/vector_helpers.h"
#include "game/model/collision/shape_records.h"
#include "game/model/model_instance.h"
#include "game/overlay/overlay.h"
#include "game/render_device/locals.h"

GUEST_DECLARE(000C00C0);  // (m, out): out = m x the overlay's fixed matrix

using namespace game::actors;
using maths::Fld;
using maths::Real;
namespace n = game::model::collision;

namespace {

// Per-port views (i16), and the group views of port 0: walls, triggers,
// landings.
constexpr uint32_t kPortViews = match_setup::kOptionsAPortViews;
// One byte, whose bits 0 to 2 each switch on one shape group.
constexpr uint32_t kGroupViews = match_setup::kOptionsAGroupViews;
constexpr uint32_t kAngleIn = 0x142ADC, kAngleOut = 0x13FD04, kGlobalScale = 0x1419DC,
                   kBarBase = 0x140DA0;
constexpr uint32_t kSceneWorld = 68;

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}

// An angle of the game as the overlay's rotation takes it.
float Angle(X86Context& ctx, Real units) {
  guest::Call(ctx, sub_000C00E0, {guest::F((units * Fld(ctx, kAngleIn)).f32()), 2});
  return (Real(ctx, x87::Pop(ctx)) * Fld(ctx, kAngleOut)).f32();
}

// Works on three 48-byte matrices in one 144-byte local block: r starts from the world matrix of
// the root node's scene, while y and x are built from the yaw and pitch.
void Indicator(X86Context& ctx, uint32_t actor) {
  game::render_device::Locals m(ctx, 144);
  const uint32_t r = m.at(0), y = m.at(48), x = m.at(96);
  const uint32_t model = R(actor + kActorInstance);
  const uint32_t scene = R(R(model + game::model::kInstanceNodes) + game::model::kModelNodeScene);
  guest::Call(ctx, sub_000C00C0, {scene + kSceneWorld, r});
  guest::Call(ctx, sub_000B8D40, {0, r, guest::F(5.0f), guest::F(1.0f), 0xFF0000C8});
  // The two yaws are added as unsigned words, so the sum may wrap, and only then read as signed
  // and negated.
  const int32_t facing = static_cast<int32_t>(R(actor + kActorYaw0) + R(actor + kActorYaw2));
  const float yaw = Angle(ctx, Real(ctx, -facing));
  guest::Call(ctx, sub_000331E0, {y, 0x79, guest::F(yaw)});
  // Pitch is measured back from 0x4000: a pitch of 0x4000 passes 0 to Angle, and a pitch of 0
  // passes 0x4000.
  const float pitch = Angle(ctx, Real(ctx, 0x4000 - static_cast<int32_t>(R(actor + kActorPitch))));
  guest::Call(ctx, sub_000331E0, {x, 0x78, guest::F(pitch)});
  guest::Call(ctx, sub_00032870, {y, x, x});
  guest::Call(ctx, sub_000C00A0, {r, y});
  guest::Call(ctx, sub_000C00A0, {r, x});
  guest::Call(ctx, sub_000B56D0, {0, y, guest::F(6.0f), guest::F(0.01f), 0x00FF00C8});
  // Scales an integer field and adds kBarBase, so a field of 0 still gives the base value. The sum
  // is narrowed to a float only at the end.
  const auto bar = [&](uint32_t field) {
    return guest::F((Real(ctx, static_cast<int32_t>(R(actor + field))) * Fld(ctx, kGlobalScale) +
                     Fld(ctx, kBarBase))
                        .f32());
  };
  guest::Call(ctx, sub_000B8D40, {0, x, bar(kActorSpark), guest::F(1.0f), 0x00FF00C8});
  guest::Call(ctx, sub_000B8D40, {0, x, bar(kActorDamageBase), guest::F(0.5f), 0x0000FFC8});
  guest::Call(ctx, sub_000B8DC0, {0, r, guest::F(0.2f), 0x404040C8, 0x808080C8});
}

void Overlay(X86Context& ctx, uint32_t actor) {
  const uint32_t port = R(actor + kActorPort);
  // The view table is read for ports 0 to 3 only; a higher port counts as having no views.
  const int32_t views = port <= 3 ? static_cast<int16_t>(guest::Read16(kPortViews + 2 * port)) : 0;
  // The groups belong to no fighter, so only port 0 draws them. This comes before the test of
  // views, so they appear even when port 0 has no views of its own.
  if (port == 0) {
    const uint8_t groups = guest::Read8(kGroupViews);
    const struct {
      uint32_t group, colour;
    } shown[] = {{2, 0x408080C8}, {0x1000, 0x808040C8}, {4, 0x808080C8}};
    for (int i = 0; i < 3; ++i) {
      // Bit i selects shown[i]: a byte of 5 draws groups 2 and 4 and skips 0x1000.
      if ((groups >> i & 1) != 0) {
        guest::Call(ctx, sub_0006FA90, {shown[i].group, 0, shown[i].colour, n::kWallProbeList});
      }
    }
  }
  if (views == 0) return;
  if ((views & 1) != 0) {
    // Attack shapes are drawn only when this check of actor and opponent returns nonzero, while
    // the indicator follows for view bit 1 in either case.
    if (guest::Call(ctx, sub_0004B810, {actor, R(actor + kActorOpponent)}) != 0) {
      guest::Call(ctx, sub_0006F7D0, {R(actor + kActorAttackShapes), 0xFF4040C8});
    }
    Indicator(ctx, actor);
  }
  if ((views & 2) != 0) {
    guest::Call(ctx, sub_0006F7D0, {R(actor + kActorHurtShapes), 0x4040FFC8});
  }
  if ((views & 4) != 0) {
    guest::Call(ctx, sub_0006F7D0, {R(actor + kActorBodyShapes), 0x40FF40C8});
  }
}

}  // namespace

GUEST_FUNCTION(0004C960) {
  Overlay(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
