// Recording stand-ins for every routine the actor families call directly,
// and the fakes registered at the addresses of those they reach by address.
#include <cmath>

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"
#include "tests/game-actor-steps/call_recorder.h"
#include "tests/game-script-actor/stand_ins.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(000448A0)
STAND_IN_ROUTINE(00044040)
STAND_IN_ROUTINE(00044430)

// The actor commands' neighbours.
STEPS_RECORD(0001D8D0, 0)
STEPS_RECORD(0003DA50, 2)  // the camera's transition
STEPS_RECORD(0004EDA0, 2)
STEPS_RECORD(000741E0, 1)
STEPS_RECORD(0006EF30, 2)
STEPS_RECORD(0006EF00, 1)
STEPS_RECORD(0006EA90, 2)
STEPS_RECORD(0006EC50, 2)
STEPS_RECORD(00069FF0, 1)
STEPS_RECORD(00069FD0, 1)
STEPS_RECORD(00051CD0, 2)
STEPS_RECORD(00079C50, 1)
STEPS_RECORD(00051D00, 2)
STEPS_RECORD(0004EF50, 2)
STEPS_RECORD(0004EDC0, 1)
STEPS_RECORD(00038F60, 3)
STEPS_RECORD(00037330, 1)
STEPS_RECORD(000373E0, 2)
STEPS_RECORD(00069F90, 1)
STEPS_RECORD(00069FB0, 2)
STEPS_RECORD(00036680, 3)
STEPS_RECORD(000366D0, 1)
STEPS_RECORD(00072250, 5)
STEPS_RECORD(000C2CF0, 4)
STEPS_RECORD(0007BF50, 1)
STEPS_RECORD(00072F40, 2)
STEPS_RECORD(00036600, 4)
STEPS_RECORD(00036640, 4)
STEPS_RECORD(00037820, 1)
STEPS_RECORD(000733F0, 2)
// The actor steps' workers.
STEPS_RECORD(00059DC0, 2)
STEPS_RECORD(00059F10, 2)
STEPS_RECORD(00059FA0, 2)
STEPS_RECORD(00059FF0, 2)
STEPS_RECORD(0005A030, 2)
STEPS_RECORD(0005A0F0, 2)
STEPS_RECORD(0005A1F0, 2)
STEPS_RECORD(0005A440, 1)
STEPS_RECORD(0005A270, 2)
STEPS_RECORD(0005A540, 2)
STEPS_RECORD(0005A590, 2)
STEPS_RECORD(0005A5E0, 2)
STEPS_RECORD(0004C960, 2)
// The object updates' workers.
STEPS_RECORD(0006A130, 2)
STEPS_RECORD(00069EA0, 1)
STEPS_RECORD(0006B4F0, 2)
STEPS_RECORD(0006A320, 3)
STEPS_RECORD(0006AF30, 2)
STEPS_RECORD(0006A0C0, 2)
STEPS_RECORD(0006A6F0, 2)
STEPS_RECORD(0006A7A0, 2)
STEPS_RECORD(0006A860, 3)
STEPS_RECORD(0006AA20, 3)
STEPS_RECORD(0006AC00, 4)
// The display record's setters and the actor setter.
STEPS_RECORD(000C0330, 1)
STEPS_RECORD(000C0530, 2)
STEPS_RECORD(000C0590, 3)
STEPS_RECORD(000C05F0, 4)
STEPS_RECORD(000C0660, 1)
STEPS_RECORD(000C0680, 1)
STEPS_RECORD(000C06A0, 1)
STEPS_RECORD(000C06C0, 1)
STEPS_RECORD(000C0570, 1)
STEPS_RECORD(000C0710, 0)
STEPS_RECORD(000C0700, 0)
STEPS_RECORD(000C06E0, 1)
STEPS_RECORD(00036AB0, 4)

// Key time n is 100 + n.
extern "C" void sub_00072FA0(X86Context& ctx, uint8_t*) {
  const auto n = static_cast<int32_t>(guest::Arg(ctx, 1));
  steps_test::Calls().push_back(steps_test::Line(0x72FA0, {guest::Arg(ctx, 0), n}));
  x87::Push(ctx, 100.0 + n);
  guest::Return(ctx);
}

// Logs the model and the point it is placed at, as float bits.
extern "C" void sub_0006F120(X86Context& ctx, uint8_t*) {
  const uint32_t v = guest::Arg(ctx, 1);
  steps_test::Calls().push_back(steps_test::Line(
      0x6F120,
      {guest::Arg(ctx, 0), static_cast<int32_t>(guest::Read32(v)),
       static_cast<int32_t>(guest::Read32(v + 4)), static_cast<int32_t>(guest::Read32(v + 8))}));
  guest::Return(ctx);
}

// The distance between the points at the two arguments.
extern "C" void sub_00033980(X86Context& ctx, uint8_t*) {
  const uint32_t a = guest::Arg(ctx, 0), b = guest::Arg(ctx, 1);
  double sum = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    const double d = guest::ReadF32(a + 4 * i) - guest::ReadF32(b + 4 * i);
    sum += d * d;
  }
  steps_test::Calls().push_back("33980");
  x87::Push(ctx, std::sqrt(sum));
  guest::Return(ctx);
}

namespace actor_test {

void VectorAdd(X86Context& ctx, uint8_t*) {
  const uint32_t out = guest::Arg(ctx, 0), a = guest::Arg(ctx, 1), b = guest::Arg(ctx, 2);
  steps_test::Calls().push_back("3C440");
  for (uint32_t i = 0; i < 3; ++i)
    guest::WriteF32(out + 4 * i, guest::ReadF32(a + 4 * i) + guest::ReadF32(b + 4 * i));
  guest::Return(ctx);
}

}  // namespace actor_test

// The camera's vector sum, recorded and done.
extern "C" void sub_0003C440(X86Context& ctx, uint8_t* base) {
  actor_test::VectorAdd(ctx, base);
}
