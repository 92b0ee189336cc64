// The actor families on a bare program environment: the actor (bank-0 r14)
// and its opponent as ActorRecords in scratch memory, each with a four-node
// model (nodes, SceneNodes) and a motion track with its channel record, the
// sine table, and the game-image constants seeded. Every routine the
// families call is a recording stand-in (stand_ins.cpp), so a test reads
// the calls made, in order, from steps_test::Calls().
#pragma once

#include <bit>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/cpu/guest_function.h"
#include "tests/game-actor-steps/call_recorder.h"
#include "tests/game-script-actor/stand_ins.h"
#include "tests/game-script/script_fixture.h"
#include "tests/harness/stand_ins.h"

GUEST_DECLARE(000D57C0);
GUEST_DECLARE(000D3B70);
GUEST_DECLARE(000D52A0);
GUEST_DECLARE(000CDEA0);

namespace actor_test {

using namespace script_test;
using steps_test::Calls;
using steps_test::Line;

inline int64_t Bits(float f) {
  return static_cast<int32_t>(std::bit_cast<uint32_t>(f));
}
inline uint32_t U(float f) {
  return std::bit_cast<uint32_t>(f);
}

// Float constants of the image the families read, as the tests seed them.
constexpr float kDistanceUnitValue = 2.0f, kAngleUnitValue = 0.5f, kWorldScaleValue = 0.25f,
                kPercentValue = 0.125f;

class ActorTest : public ScriptTest {
 protected:
  static constexpr uint32_t kActorSize = 0x1000;

  void SetUp() override {
    ScriptTest::SetUp();
    using steps_test::Recorder;
    harness::StandIn(0x448A0, Recorder<0x448A0, 3>);  // the text menu's trace hooks
    harness::StandIn(0x44040, Recorder<0x44040, 3>);
    harness::StandIn(0x44430, Recorder<0x44430, 3>);
    Calls().clear();
    steps_test::Results().clear();
    steps_test::FloatResults().clear();
    const uint32_t s = Scratch();
    guest::Fill(s, 0, 0x40000);
    actor_ = s;
    opponent_ = s + kActorSize;
    guest::Write32(actor_ + 56, opponent_);
    guest::Write32(opponent_ + 56, actor_);
    guest::Write32(actor_ + 4, 0);
    guest::Write32(opponent_ + 4, 1);
    BuildModel(actor_, s + 0x2000);
    BuildModel(opponent_, s + 0x3000);
    // The sine table: S[i] = i, so a test sees which entry was read.
    sine_ = s + 0x10000;
    for (uint32_t i = 0; i < 16384; ++i) guest::WriteF32(sine_ + 4 * i, static_cast<float>(i));
    guest::Write32(0x9C1258, sine_);
    WriteFloats(0x14A364, {kDistanceUnitValue});
    WriteFloats(0x142AB8, {kAngleUnitValue});
    WriteFloats(0x1419DC, {kWorldScaleValue});
    WriteFloats(0x14A370, {kPercentValue});
    bare_ = Bare(1, 4, 16);
    bare_.SetReg(0, 14, actor_);
    bank_ = bare_.Bank(1);
    code_ = image() + 0x100;
  }

  // A model of four nodes for `record` at `at`: the instance, the node array
  // at +0x200, the SceneNodes at +0x400; the motion track at +0x800 and its
  // channel record at +0x900.
  static void BuildModel(uint32_t record, uint32_t at) {
    const uint32_t nodes = at + 0x200, scenes = at + 0x400;
    guest::Write32(at + 52, 4);
    guest::Write32(at + 56, nodes);
    for (uint32_t i = 0; i < 4; ++i) guest::Write32(nodes + 180 * i + 168, scenes + 136 * i);
    guest::Write32(record + 264, at);
    guest::Write32(record + 268, at + 0x800);
    guest::Write32(at + 0x800 + 4, at + 0x900);
  }
  static uint32_t Model(uint32_t record) { return guest::Read32(record + 264); }
  static uint32_t Track(uint32_t record) { return guest::Read32(record + 268); }
  static uint32_t Node(uint32_t record, uint32_t i) {
    return guest::Read32(Model(record) + 56) + 180 * i;
  }
  static uint32_t Scene3(uint32_t record) { return guest::Read32(Node(record, 3) + 168); }
  // Node 3's world translation (x, y, z).
  static void SetNode3(uint32_t record, float x, float y, float z) {
    const uint32_t s = Scene3(record);
    guest::WriteF32(s + 80, x);
    guest::WriteF32(s + 96, y);
    guest::WriteF32(s + 112, z);
  }

  // An instruction of `family` naming `body`, with bytes 2 and 3 and 16-bit
  // values from ip + 4 on; returns its address.
  uint32_t Emit(uint32_t family, uint32_t body, uint8_t b2, uint8_t b3,
                std::initializer_list<uint16_t> halves = {}) {
    const uint32_t ip = code_;
    guest::Write8(ip, tables().Op(family));
    guest::Write8(ip + 1, tables().SubOp(family, body));
    guest::Write8(ip + 2, b2);
    guest::Write8(ip + 3, b3);
    uint32_t at = ip + 4;
    for (uint16_t h : halves) {
      guest::Write16(at, h);
      at += 2;
    }
    code_ = (at + 3 + 16) & ~3u;
    return ip;
  }
  // An actor-family instruction.
  uint32_t Actor(uint32_t body, uint8_t b2, uint8_t b3,
                 std::initializer_list<uint16_t> halves = {}) {
    return Emit(kActorFamily, body, b2, b3, halves);
  }
  // Entry `index` of a nested table of the image names `body`.
  static void Nest(uint32_t table, uint32_t index, uint32_t body) {
    guest::Write32(table + 4 * index, body);
  }
  // An actor-family instruction whose selector b2 names `item` of the nested
  // table (entry b2 is written).
  uint32_t Selected(uint32_t body, uint32_t table, uint8_t b2, uint32_t item, uint8_t b3,
                    std::initializer_list<uint16_t> halves = {}) {
    Nest(table, b2, item);
    return Actor(body, b2, b3, halves);
  }

  uint32_t RunActor(uint32_t ip) { return CallCdecl(sub_000D57C0, {bare_.env, bank_, ip}); }

  uint32_t Reg(uint32_t k) const { return bare_.Reg(1, k); }
  void SetReg(uint32_t k, uint32_t v) const { bare_.SetReg(1, k, v); }

  static int32_t S(uint32_t record, uint32_t offset) {
    return static_cast<int32_t>(guest::Read32(record + offset));
  }
  static float Fl(uint32_t record, uint32_t offset) { return guest::ReadF32(record + offset); }

  uint32_t actor_ = 0, opponent_ = 0, sine_ = 0, bank_ = 0, code_ = 0;
  BareEnvironment bare_;
};

}  // namespace actor_test
