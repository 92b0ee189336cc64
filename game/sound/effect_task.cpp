// A two-dimensional effect task, spawned where a sound is placed and run once
// at once so that it shows in the frame that asked for it.
//
// Task data (72 bytes): +0 state, +4 the caller's first word, +40 position
// (three floats), +52 a float, +56 and +60 two more words; the effect
// procedure owns the rest.
#include "game/maths/guest_floats.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_function.h"

using namespace maths;

namespace {

constexpr uint32_t kPriority = 15;
constexpr uint32_t kEffectProcedure = 0xC10C0;
constexpr uint32_t kDataSize = 72;
constexpr uint32_t kMidpointScale = 0x13FD00;  // float of the image: the halving of A + B

constexpr uint32_t kState = 0, kFirst = 4, kPosition = 40, kFourth = 52, kFifth = 56, kSixth = 60;

// Between the two points when both are given, else the one given; the origin
// when neither is.
void StorePosition(X86Context& ctx, uint32_t at, uint32_t a, uint32_t b) {
  if (a != 0 && b != 0) {
    const Vec3 pa = LoadVec3(ctx, a), pb = LoadVec3(ctx, b);
    const Real scale = Fld(ctx, kMidpointScale);
    StoreVec3(at, {(pa.x + pb.x) * scale, (pa.y + pb.y) * scale, (pa.z + pb.z) * scale});
  } else if (a != 0 || b != 0) {
    uint8_t point[12];
    guest::ReadBytes(a != 0 ? a : b, point, sizeof point);
    guest::WriteBytes(at, point, sizeof point);
  } else {
    for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(at + 4 * i, 0.0f);
  }
}

}  // namespace

// (first, vector A, vector B, fourth, fifth, sixth) -> the task's data, or 0
// when no task could be made.
GUEST_FUNCTION(000C1580) {
  const uint32_t data = guest::Call(ctx, sub_0007BD30, {kPriority, kEffectProcedure, kDataSize});
  if (data != 0) {
    guest::Write32(data + kState, 0);
    guest::Write32(data + kFirst, guest::Arg(ctx, 0));
    StorePosition(ctx, data + kPosition, guest::Arg(ctx, 1), guest::Arg(ctx, 2));
    guest::Write32(data + kFourth, guest::Arg(ctx, 3));
    guest::Write32(data + kFifth, guest::Arg(ctx, 4));
    guest::Write32(data + kSixth, guest::Arg(ctx, 5));
    guest::Call(ctx, sub_0007BED0, {data});
  }
  ctx.eax = data;
  guest::Return(ctx);
}
