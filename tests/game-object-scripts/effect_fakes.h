// Recording fakes of the effect system's starters: each hands out a fresh
// zeroed record and can be told to fail from its n-th call on.
#pragma once

#include "tests/game-object-scripts/object_scripts_fixture.h"

namespace objscript_test {

// Where fake records come from, and how many more calls succeed (-1: all).
inline uint32_t& FakeRecords() {
  static uint32_t s_next = 0;
  return s_next;
}
inline int& Successes() {
  static int s_left = -1;
  return s_left;
}
inline uint32_t FakeRecord() {
  if (Successes() == 0) return 0;
  if (Successes() > 0) --Successes();
  const uint32_t at = FakeRecords();
  guest::Fill(at, 0, 256);
  FakeRecords() += 256;
  return at;
}

constexpr uint32_t kResource = 0x5E50;
// A priority-16 task that records each object event it is sent.
constexpr uint32_t kEventRecorder = 0x13B200;

class EffectTest : public ObjectScriptTest {
 protected:
  void SetUp() override {
    ObjectScriptTest::SetUp();
    SineTable();
    Successes() = -1;
    FakeRecords() = Alloc(0x40000);
    // The random generator's seed selector.
    WriteTable(0x14C1F4, {Alloc(4)});
    guest::Write32(kOptionsA, kEffectsOn | kSparksOn);
    guest::Write16(kOptionsB, 0);
    RegisterGuest(kResourceLoad, [](X86Context& ctx, uint8_t*) {
      ctx.eax = kResource;
      guest::Return(ctx);
    });
    RegisterGuest(kSparkStart, [](X86Context& ctx, uint8_t*) {
      ctx.eax = FakeRecord();
      if (ctx.eax != 0) guest::Write32(ctx.eax + 32, ctx.eax + 200);
      Calls().push_back("spark(" + std::to_string(guest::Arg(ctx, 1)) + "," +
                        std::to_string(guest::Arg(ctx, 2)) + ")");
      guest::Return(ctx);
    });
    RegisterGuest(kSparkStartOn, [](X86Context& ctx, uint8_t*) {
      ctx.eax = FakeRecord();
      Calls().push_back("spark on(" + std::to_string(guest::Arg(ctx, 1)) + "," +
                        std::to_string(guest::Arg(ctx, 2)) + "," + Hex(guest::Arg(ctx, 3)) + ")");
      guest::Return(ctx);
    });
    RegisterGuest(kSparkAttach, [](X86Context& ctx, uint8_t*) {
      ctx.eax = FakeRecord();
      if (ctx.eax != 0) {
        for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(ctx.eax + 36 + 4 * i, 1.0f + i);
      }
      Saw("attach", guest::Arg(ctx, 1));
      guest::Return(ctx);
    });
    RegisterGuest(kSparkSetFloat, [](X86Context& ctx, uint8_t*) {
      Saw("spark float", guest::Arg(ctx, 1));
      guest::Return(ctx);
    });
    RegisterGuest(kEmitterStart, [](X86Context& ctx, uint8_t*) {
      ctx.eax = FakeRecord();
      Calls().push_back("emitter(" + std::to_string(guest::Arg(ctx, 2)) + ")");
      guest::Return(ctx);
    });
    RegisterGuest(kParticleEffectStart, [](X86Context& ctx, uint8_t*) {
      ctx.eax = FakeRecord();
      Saw("entry", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    RegisterGuest(kEventRecorder, [](X86Context& ctx, uint8_t*) {
      if (guest::Arg(ctx, 1) == kEventMessage) {
        Calls().push_back("event " + std::to_string(guest::Read32(kEventTarget)) + ":" +
                          std::to_string(guest::Read32(kEventCode)));
      }
      guest::Return(ctx);
    });
    CallCdecl(sub_0007BD30, {16, kEventRecorder, 16});
  }
  uint32_t Run(X86Function handler, uint32_t object, std::initializer_list<uint32_t> data) {
    const uint32_t at = Words(data);
    return (CallCdecl(handler, {0, object, at}) - at) / 4;
  }
};

}  // namespace objscript_test
