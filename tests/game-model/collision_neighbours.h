// Fakes of the routines the collision code reaches by guest address, as
// their owners describe them; shared by the tests and the benchmark.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"

namespace collision_test {

// (out, in, s): out = in · s.
inline void ScaleVectorFake(X86Context& ctx, uint8_t*) {
  const uint32_t out = guest::Arg(ctx, 0), in = guest::Arg(ctx, 1);
  const float s = guest::ArgF32(ctx, 2);
  for (uint32_t o = 0; o < 12; o += 4) guest::WriteF32(out + o, guest::ReadF32(in + o) * s);
  guest::Return(ctx);
}
// (out, v): v / |v| unless |v| is zero.
inline void NormaliseFake(X86Context& ctx, uint8_t*) {
  const uint32_t out = guest::Arg(ctx, 0), in = guest::Arg(ctx, 1);
  const double x = guest::ReadF32(in), y = guest::ReadF32(in + 4), z = guest::ReadF32(in + 8);
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length != 0) {
    guest::WriteF32(out, static_cast<float>(x / length));
    guest::WriteF32(out + 4, static_cast<float>(y / length));
    guest::WriteF32(out + 8, static_cast<float>(z / length));
  }
  guest::Return(ctx);
}
// (instance, index): the index when below the node map's count, else -1.
inline void NodeIndexFake(X86Context& ctx, uint8_t*) {
  const uint32_t map = guest::Read32(guest::Arg(ctx, 0) + 36);
  const int32_t index = static_cast<int32_t>(guest::Arg(ctx, 1));
  const int32_t count = map != 0 ? static_cast<int16_t>(guest::Read16(map)) : 0;
  ctx.eax = count > 0 && index < count ? static_cast<uint32_t>(index) : 0xFFFFFFFF;
  guest::Return(ctx);
}

}  // namespace collision_test
