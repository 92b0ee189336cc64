// Particle callback routines: reached only through guest addresses held in
// game data (the callback table, emitter hook records). They keep their
// scratch in the particle's value-array word.
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_maths.h"
#include "game/effects/effect_particle.h"
#include "game/match_setup/setup_block.h"
#include "game/scene/scene_node.h"

using namespace game::effects;
namespace pf = game::effects::particle;
namespace em = game::effects::emitter;

namespace {

constexpr uint32_t kValueRecordPool = 0x9BF9E8;
constexpr uint32_t kActorFloor = 340;
constexpr uint32_t kEventStrength = 0x9BFFA4;
constexpr uint32_t kContactVector = 0x9C0AA0;
constexpr uint32_t kFloorEvent = 23;
constexpr uint32_t kFloorEventChance = 26214;
// Program bytes the set-up callbacks write: install callback 4 or 2.
constexpr uint8_t kInstallCallback = 0xE1;

// The value record: life at capture, the node's matrix, its translation.
constexpr uint32_t kCapturedLife = 0, kCapturedMatrix = 4, kCapturedAt = 8;
// Translation column of a 3x4 matrix.
constexpr uint32_t kMatrixX = 12, kMatrixY = 28, kMatrixZ = 44;

void Rewrite(uint32_t p, uint8_t callback) {
  const uint32_t program = guest::Read32(p + pf::kProgram);
  guest::Write8(program, kInstallCallback);
  guest::Write8(program + 1, callback);
}

void FloorBounce(const X86Context& ctx, uint32_t p, uint32_t port) {
  const uint32_t actor = guest::Read32(match_setup::kActorTable + 4 * port);
  const Real floor = actor != 0 ? Fld(ctx, actor + kActorFloor) : Zero(ctx);
  const uint32_t y = p + pf::kPosition + 4;
  if (floor > Fld(ctx, y)) {
    Fstp(y, floor);
    Fstp(p + pf::kVelocity + 4, -Fld(ctx, p + pf::kVelocity + 4));
  }
}

}  // namespace

GUEST_FUNCTION(000AB480) {
  const uint32_t p = guest::Arg(ctx, 0);
  const uint32_t values = guest::Read32(p + pf::kValues);
  if (values != 0) guest::Write32(values + (guest::Arg(ctx, 1) & 0xFF), guest::Arg(ctx, 2));
  ctx.eax = 0;
  guest::Return(ctx);
}

// Without an owner there is no height to keep, and the program is left as
// it stands.
GUEST_FUNCTION(000AB4A0) {
  const uint32_t p = guest::Arg(ctx, 0);
  const uint32_t e = guest::Read32(p + pf::kEmitter);
  if (e != 0) {
    guest::Write32(p + pf::kValues, guest::Read32(e + em::kPosition + 4));
    Rewrite(p, 4);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000AB4C0) {
  FloorBounce(ctx, guest::Arg(ctx, 0), 0);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000AB500) {
  FloorBounce(ctx, guest::Arg(ctx, 0), 1);
  ctx.eax = 0;
  guest::Return(ctx);
}

// Needs an owner that follows a node: there is nothing to capture otherwise.
GUEST_FUNCTION(000AB710) {
  const uint32_t p = guest::Arg(ctx, 0);
  const uint32_t e = guest::Read32(p + pf::kEmitter);
  const uint32_t node = e != 0 ? guest::Read32(e + em::kNode) : 0;
  ctx.eax = 0;
  if (node == 0) return guest::Return(ctx);
  const uint32_t pool = guest::Read32(kValueRecordPool);
  const uint32_t record = pool != 0 ? guest::Read32(pool) : 0;
  if (record == 0) return guest::Return(ctx);
  guest::Write32(pool, guest::Read32(record));
  const uint32_t values = record + 4;
  guest::Write32(p + pf::kValues, values);
  Rewrite(p, 2);
  guest::Write32(values + kCapturedLife, guest::Read16(p + pf::kLife));
  guest::Write32(values + kCapturedMatrix, node + game::scene::kWorld);
  maths::StoreVec3(values + kCapturedAt, Translation(ctx, node));
  guest::Return(ctx);
}

GUEST_FUNCTION(000AB770) {
  const uint32_t p = guest::Arg(ctx, 0);
  const uint32_t values = guest::Read32(p + pf::kValues);
  if (values != 0) {
    const uint32_t pool = guest::Read32(kValueRecordPool);
    guest::Write32(values - 4, guest::Read32(pool));
    guest::Write32(pool, values - 4);
    guest::Write32(p + pf::kValues, 0);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000AB7A0) {
  const uint32_t p = guest::Arg(ctx, 0);
  const uint32_t values = guest::Read32(p + pf::kValues);
  ctx.eax = 0;
  // A particle that installs this callback from a program the capture has
  // rewritten, but was never captured itself (the pool was empty, or the
  // rewrite came first), has no record: there is nothing to follow.
  if (values == 0) return guest::Return(ctx);
  const Real f =
      Real(ctx, guest::Read16(p + pf::kLife)) / Real(ctx, guest::Read32(values + kCapturedLife));
  const uint32_t m = guest::Read32(values + kCapturedMatrix);
  const Vec3 now{Fld(ctx, m + kMatrixX), Fld(ctx, m + kMatrixY), Fld(ctx, m + kMatrixZ)};
  const Vec3 was = maths::LoadVec3(ctx, values + kCapturedAt);
  const Vec3 pos = maths::LoadVec3(ctx, p + pf::kPosition);
  maths::StoreVec3(p + pf::kPosition, {pos.x + f * (now.x - was.x), pos.y + f * (now.y - was.y),
                                       pos.z + f * (now.z - was.z)});
  maths::StoreVec3(values + kCapturedAt, now);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000AB8B0) {
  const uint32_t p = guest::Arg(ctx, 0);
  const Real y = Fld(ctx, p + pf::kPosition + 4);
  ctx.eax = 0;
  if (!(y < Fld(ctx, p + pf::kValues))) return guest::Return(ctx);
  if (guest::Call(ctx, sub_0001D8D0) <= kFloorEventChance) {
    guest::Write32(kEventTarget, 0);
    guest::Write32(kEventCode, kFloorEvent);
    guest::WriteF32(kEventStrength, 2.0f);
    for (uint32_t i = 0; i < 3; ++i)
      guest::Write32(kContactVector + 4 * i, guest::Read32(p + pf::kPosition + 4 * i));
    guest::Call(ctx, sub_0007BFF0, {kTaskPriority, kEventMessage, 1});
  }
  ctx.eax = 0xFFFFFFFFu;
  guest::Return(ctx);
}
