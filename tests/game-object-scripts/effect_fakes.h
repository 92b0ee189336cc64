// Recording fakes of the effect system's starters: each hands out a fresh
// zeroed record and can be told to fail from its n-th call on. The spark
// routines are replaced in the whole test program (effect_fakes.cpp); the
// effect-object starters are stood in for here.
#pragma once

#include "game/effects/cloud_creators.h"
#include "game/resources/resource_cache.h"
#include "tests/game-object-scripts/object_scripts_fixture.h"
#include "tests/harness/stand_ins.h"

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
    harness::StandIn(0x759B0, [](X86Context& ctx, uint8_t*) {
      ctx.eax = kResource;
      guest::Return(ctx);
    });
    harness::StandIn(0xAB160, [](X86Context& ctx, uint8_t*) {
      ctx.eax = FakeRecord();
      Calls().push_back("emitter(" + std::to_string(guest::Arg(ctx, 2)) + ")");
      guest::Return(ctx);
    });
    harness::StandIn(0xAB280, [](X86Context& ctx, uint8_t*) {
      ctx.eax = FakeRecord();
      Saw("entry", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    RegisterGuest(kEventRecorder, [](X86Context& ctx, uint8_t*) {
      if (guest::Arg(ctx, 1) == kEventMessage) {
        Calls().push_back("event " +
                          std::to_string(guest::Read32(game::object_scripts::kEventTarget)) + ":" +
                          std::to_string(guest::Read32(game::object_scripts::kEventCode)));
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
