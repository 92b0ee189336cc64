// The core family and the character steps on a bare program environment:
// the acting character and its opponent as ActorRecords in scratch memory,
// the ControlBlock in the program's shared area, a MatchRecord holding the
// level value, and fakes at the guest addresses of the neighbours the
// character code calls (random numbers, the gauge, the model distance, the
// port buttons, the camera heading, the hit routine).
#pragma once

#include <deque>
#include <vector>

#include "game/pads/pause.h"
#include "game/script/character/control_block.h"
#include "game/script/character/input_recorder.h"
#include "runtime/cpu/x87.h"
#include "tests/game-script/script_fixture.h"
#include "tests/harness/stand_ins.h"

GUEST_DECLARE(000D9A80);
GUEST_DECLARE(000D8450);
GUEST_DECLARE(000D95E0);
GUEST_DECLARE(000D8410);

namespace character_test {

using namespace script_test;

// Neighbours' addresses.
constexpr uint32_t kRandomAddress = 0x3FA60, kRandomBetweenAddress = 0x3FA90,
                   kGaugeAddress = 0x4EDA0, kModelGapAddress = 0x6CC50, kHitAddress = 0x4F050;

// What the fakes answer and what they saw.
struct Neighbours {
  std::deque<uint32_t> random;  // queued 15-bit numbers; empty: the seed's formula
  std::vector<std::vector<uint32_t>> between_calls;
  uint32_t random_calls = 0;
  uint32_t gauge = 0;
  float gap = 0;
  uint32_t camera = 0;
  std::vector<std::pair<uint32_t, uint32_t>> port_calls;  // (configuration, bits)
  std::vector<uint32_t> hits;                             // records the hit routine got
};
inline Neighbours g_neighbours;

// The match set-up's generator on object + 16, or the next queued number.
inline uint32_t NextRandom(uint32_t object) {
  ++g_neighbours.random_calls;
  if (!g_neighbours.random.empty()) {
    const uint32_t r = g_neighbours.random.front();
    g_neighbours.random.pop_front();
    return r;
  }
  const uint32_t seed = guest::Read32(object + 16) * 1103515245u + 12345u;
  guest::Write32(object + 16, seed);
  return static_cast<uint32_t>(static_cast<int32_t>(seed) / 65536) & 0x7FFF;
}

inline void FakeRandom(X86Context& ctx, uint8_t*) {
  ctx.eax = NextRandom(guest::Arg(ctx, 0));
  guest::Return(ctx);
}
inline void FakeRandomBetween(X86Context& ctx, uint8_t*) {
  const uint32_t lo = guest::Arg(ctx, 1), hi = guest::Arg(ctx, 2);
  g_neighbours.between_calls.push_back({guest::Arg(ctx, 0), lo, hi});
  ctx.eax = lo + (((hi - lo) * NextRandom(guest::Arg(ctx, 0))) >> 15);
  guest::Return(ctx);
}
inline void FakeGauge(X86Context& ctx, uint8_t*) {
  ctx.eax = g_neighbours.gauge;
  guest::Return(ctx);
}
inline void FakeModelGap(X86Context& ctx, uint8_t*) {
  x87::Push(ctx, g_neighbours.gap);
  guest::Return(ctx);
}
inline void FakeHit(X86Context& ctx, uint8_t*) {
  g_neighbours.hits.push_back(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// ControlBlock offsets the tests name.
constexpr uint32_t kFlags = 0, kModes = 4, kState = 8, kCounter = 10, kSeed = 16, kRequests = 20,
                   kCountdown = 24, kFrames = 26, kTimer = 28, kHalfTimer = 30, kAction = 32,
                   kBand = 34, kOverrides = 36, kRecorder = 92;
constexpr uint32_t kPause = pads::pause::kWord;
constexpr uint32_t kMatchPointer = 0x9C1F44;

class CharacterTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    g_neighbours = {};
    harness::StandIn(kRandomAddress, FakeRandom);
    harness::StandIn(kRandomBetweenAddress, FakeRandomBetween);
    harness::StandIn(kGaugeAddress, FakeGauge);
    harness::StandIn(kModelGapAddress, FakeModelGap);
    harness::StandIn(kHitAddress, FakeHit);
    act_ = Scratch();
    opp_ = Scratch() + 0x1000;
    match_ = Scratch() + 0x2000;
    // The three records and the spare one at +0x3000 that tests use for a
    // port or an object.
    guest::Fill(act_, 0, 0x4000);
    guest::Write32(act_ + 0x38, opp_);
    guest::Write32(opp_ + 0x38, act_);
    guest::Write32(kMatchPointer, match_);
    SetLevel(0);
    guest::Write16(kPause, 0);
    bare_ = Bare(2, 32, 16);
    bare_.SetReg(0, 14, act_);
    cb_ = guest::Read32(bare_.env + 20);
    guest::Fill(cb_, 0, 128);
    // The character tables of the image's data, from the recovery inputs to
    // the end of the level tables: tests write the entries they need, the
    // rest reads 0 as in a fresh image.
    namespace ch = game::script::character;
    constexpr uint32_t kCharacterTables = 0x9941F8;
    guest::Fill(kCharacterTables, 0,
                ch::kLevelTablesAddress + 16 * ch::cb::kLevelTableCount - kCharacterTables);
    WriteLookupTables();
    WriteTable(0xD95BC,
               {0xD84CE, 0xD8533, 0xD8C01, 0xD8A71, 0xD90F0, 0xD8995, 0xD9007, 0xD9438, 0xD94CF});
  }

  // The level lookup's key tables as the game lays them out: key 2^i picks
  // pair i (keys 1..8 through the first table, 32..256 through the second),
  // every other key none.
  static void WriteLookupTables() {
    constexpr uint32_t kNone = 0xD82F0;
    WriteTable(0xD82F8, {0xD81A4, 0xD81C6, kNone, 0xD81E8, kNone, kNone, kNone, 0xD820A});
    WriteTable(0xD8318, {0xD8266, 0xD8284, 0xD82A2, 0xD82D2, kNone});
    for (uint32_t key = 32; key <= 256; ++key) guest::Write8(0xD830C + key, 4);
    guest::Write8(0xD830C + 32, 0);
    guest::Write8(0xD830C + 64, 1);
    guest::Write8(0xD830C + 128, 2);
    guest::Write8(0xD830C + 256, 3);
  }

  static void SetLevel(int32_t v) {
    guest::Write32(Scratch() + 0x2000 + 28, static_cast<uint32_t>(v));
  }

  uint32_t act() const { return act_; }
  uint32_t opp() const { return opp_; }
  uint32_t cb() const { return cb_; }
  uint32_t rec() const { return cb_ + kRecorder; }
  const BareEnvironment& bare() const { return bare_; }
  uint32_t bank() const { return bare_.Bank(1); }
  // Registers of bank 1 of the bare environment; a program's through the
  // task data.
  using ScriptTest::Reg;
  using ScriptTest::SetReg;
  uint32_t Reg(uint32_t k) const { return bare_.Reg(1, k); }
  void SetReg(uint32_t k, uint32_t v) const { bare_.SetReg(1, k, v); }

  uint32_t Cb32(uint32_t offset) const { return guest::Read32(cb_ + offset); }
  uint32_t Cb16(uint32_t offset) const { return guest::Read16(cb_ + offset); }
  void SetCb32(uint32_t offset, uint32_t v) const { guest::Write32(cb_ + offset, v); }
  void SetCb16(uint32_t offset, uint32_t v) const {
    guest::Write16(cb_ + offset, static_cast<uint16_t>(v));
  }
  static void Set(uint32_t record, uint32_t offset, uint32_t v) {
    guest::Write32(record + offset, v);
  }
  static void SetFloat(uint32_t record, uint32_t offset, float v) {
    guest::WriteF32(record + offset, v);
  }

  // Emits one core instruction with bytes 2 and 3 as given.
  uint32_t Emit(uint32_t body, uint8_t a = 0, uint8_t b = 0) {
    return img().Raw(tables().Op(kCoreFamily), tables().SubOp(kCoreFamily, body), a, b);
  }
  uint32_t Emit16(uint32_t body, uint16_t n) {
    return Emit(body, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8));
  }
  // One with operand B and byte 2 as given.
  Emitted EmitB(uint32_t body, const Operand& b, uint8_t a = 0) {
    const Emitted e = img().Op(kCoreFamily, body, b);
    guest::Write8(e.ip + 2, a);
    return e;
  }

  // Calls the family on instruction `ip` for the calling bank 1.
  uint32_t Core(uint32_t ip) {
    img().Finish();
    return CallCdecl(sub_000D9A80, {bare_.env, bank(), ip});
  }
  // Runs instruction `ip` until it continues; the turns it yielded.
  int TurnsHeld(uint32_t ip, uint32_t expected_next, int limit = 100) {
    for (int turns = 0; turns < limit; ++turns) {
      const uint32_t next = Core(ip);
      if (next != 0) {
        EXPECT_EQ(next, expected_next);
        return turns;
      }
    }
    return limit;
  }

  void Behaviour() { CallCdecl(sub_000D8450, {bare_.env, bank()}); }
  void Input(uint32_t keep) { CallCdecl(sub_000D95E0, {bare_.env, bank(), keep}); }

 private:
  uint32_t act_ = 0, opp_ = 0, match_ = 0, cb_ = 0;
  BareEnvironment bare_;
};

}  // namespace character_test
