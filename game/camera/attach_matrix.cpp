// The attach matrix: a frame taken from model nodes of a combatant and its
// opponent, to which the path camera's points may be fixed.
#include "game/actors/scene_object.h"
#include "game/camera/camera.h"
#include "game/camera/camera_maths.h"
#include "game/camera/camera_record.h"
#include "game/maths/matrix_basic.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"

using namespace camera;

namespace {

constexpr uint32_t kSteepColumn = 0x141AB8;  // |c0.y| above it: the first column is steep

// Rows of a 3 x 4 matrix being built: row r, column c at 4r + c.
struct Frame {
  Real m[12];
  Vec3 Column(int c) const { return {m[c], m[4 + c], m[8 + c]}; }
  void SetColumn(int c, const Vec3& v) {
    m[c] = v.x;
    m[4 + c] = v.y;
    m[8 + c] = v.z;
  }
};

Frame LoadFrame(const X86Context& ctx, uint32_t at) {
  const maths::Matrix34 src(ctx, at);
  return {{src[0], src[1], src[2], src[3], src[4], src[5], src[6], src[7], src[8], src[9], src[10],
           src[11]}};
}
void StoreFrame(uint32_t at, const Frame& f) {
  for (int i = 0; i < 12; ++i) maths::Fstp(at + 4 * i, f.m[i]);
}

// Columns moved one place: new 0 = old 2, new 1 = old 0, new 2 = old 1.
void Rotate(Frame& f) {
  const Vec3 c0 = f.Column(0), c1 = f.Column(1), c2 = f.Column(2);
  f.SetColumn(0, c2);
  f.SetColumn(1, c0);
  f.SetColumn(2, c1);
}

uint32_t NodeWorld(uint32_t model, uint32_t node) {
  const uint32_t n = guest::Read32(model + kModelNodes) + node * kModelNodeSize;
  return guest::Read32(n + kNodeScene) + kSceneWorld;
}

// The world matrix of a valid node of the actor's model, or 0 (also for no
// actor or no model).
uint32_t ValidNode(X86Context& ctx, uint32_t actor, int32_t node) {
  if (actor == 0 || node < 0) return 0;
  const uint32_t model = guest::Read32(actor + kActorModel);
  if (model == 0) return 0;
  if (guest::Call(ctx, sub_0003C6A0, {model, static_cast<uint32_t>(node)}) !=
      static_cast<uint32_t>(node)) {
    return 0;
  }
  return NodeWorld(model, static_cast<uint32_t>(node));
}

bool Mirrored(uint32_t actor) {
  const uint32_t byte = guest::Read32(actor + kActorMirrorByte);
  return byte != 0 && (guest::Read8(byte) & 4) != 0;
}

void TwoNodeFrame(const X86Context& ctx, uint32_t out, uint32_t a, uint32_t b) {
  const Vec3 at = {maths::Fld(ctx, a + 12), maths::Fld(ctx, a + 28), maths::Fld(ctx, a + 44)};
  const Vec3 bt = {maths::Fld(ctx, b + 12), maths::Fld(ctx, b + 28), maths::Fld(ctx, b + 44)};
  const Real half = K(ctx, kHalf);
  const Vec3 mid = maths::Stored(
      {bt.x + (at.x - bt.x) * half, bt.y + (at.y - bt.y) * half, bt.z + (at.z - bt.z) * half});
  const Vec3 up = Splat(ctx, 0, 1, 0);
  Vec3 h = SubStored(bt, at);
  NormaliseStored(ctx, h);
  Vec3 l = CrossStored(h, up);
  NormaliseStored(ctx, l);
  Vec3 q = CrossStored(up, l);
  NormaliseStored(ctx, q);
  Frame f = {{q.x, up.x, l.x, mid.x, q.y, up.y, l.y, mid.y, q.z, up.z, l.z, mid.z}};
  StoreFrame(out, f);
}

void SingleNodeFrame(X86Context& ctx, uint32_t out, uint32_t source, uint32_t owner, bool upright) {
  const Vec3 up = Splat(ctx, 0, 1, 0);
  Frame f = LoadFrame(ctx, source);
  if (!upright) {
    const Frame root = LoadFrame(ctx, NodeWorld(guest::Read32(owner + kActorModel), 0));
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) f.m[4 * r + c] = root.m[4 * r + c];
    }
    Rotate(f);
  } else {
    Rotate(f);
    const Vec3 c0 = f.Column(0);
    Vec3 fwd = c0, g = c0;
    if (!(maths::Abs(c0.y) > K(ctx, kSteepColumn))) {
      g = CrossStored(c0, up);
      NormaliseStored(ctx, g);
      fwd = CrossStored(up, g);
      NormaliseStored(ctx, fwd);
    } else {
      fwd = CrossStored(up, f.Column(2));
      NormaliseStored(ctx, fwd);
      g = CrossStored(fwd, up);
      NormaliseStored(ctx, g);
    }
    f.SetColumn(0, fwd);
    f.SetColumn(1, up);
    f.SetColumn(2, g);
  }
  if (Mirrored(owner)) {
    const Real k = K(ctx, kMirror);
    const Vec3 c0 = f.Column(0);
    f.SetColumn(0, {c0.x * k, c0.y * k, c0.z * k});
  }
  StoreFrame(out, f);
}

}  // namespace

// (out, actor, node a, node b, upright): the frame of node a of the actor's
// model and node b of its opponent's. With neither node usable, out keeps
// what it held.
GUEST_FUNCTION(0003DB00) {
  const uint32_t out = guest::Arg(ctx, 0), actor = guest::Arg(ctx, 1);
  const int32_t a = static_cast<int32_t>(guest::Arg(ctx, 2));
  const int32_t b = static_cast<int32_t>(guest::Arg(ctx, 3));
  const bool upright = guest::Arg(ctx, 4) != 0;
  if (a < 0 && b < 0) {
    guest::Call(ctx, sub_000327E0, {out});
    const double height = guest::CallFloat(ctx, sub_00069FD0);
    guest::WriteF32(out + 28, static_cast<float>(height));
    return guest::Return(ctx);
  }
  const uint32_t opponent = actor != 0 ? guest::Read32(actor + kActorOpponent) : 0;
  const uint32_t node_a = ValidNode(ctx, actor, a);
  const uint32_t node_b = ValidNode(ctx, opponent, b);
  if (node_a != 0 && node_b != 0) {
    TwoNodeFrame(ctx, out, node_a, node_b);
  } else if (node_a != 0) {
    SingleNodeFrame(ctx, out, node_a, actor, upright);
  } else if (node_b != 0) {
    SingleNodeFrame(ctx, out, node_b, opponent, upright);
  }
  guest::Return(ctx);
}
