/*
 * Lays out a zeroed megabyte of guest scratch memory for each test and fills in the image
 * constants, tables and random seed that the guest routines read. Test records grow upward from
 * the bottom, the guest heap starts at 0x80000 and the fake shape sets at 0xC0000. The base SetUp
 * must finish before a record is made, because it clears the whole area and resets both allocation
 * points. The secondary fixture then adds four nodes with states, a caller record and a cleared
 * work area.
 */
#include "tests/game-nodeprog/nodeprog_fixture.h"

#include "game/heap/game_heap.h"
#include "game/model/collision/shape_records.h"
#include "runtime/cpu/guest_function.h"
#include "tests/harness/stand_ins.h"

GUEST_DECLARE(00079F50);  // (heap, memory, size)
GUEST_DECLARE(000ABE30);
GUEST_DECLARE(000799B0);  // the angle tables

namespace nodeprog_test {
namespace {

constexpr uint32_t kSetList = 0x9C1388;
constexpr double kTurn = 6.283185307179586;
uint32_t s_set_memory = 0;

// (count, list) -> a set of `count` switched-off shapes.
void FakeCreateSet(X86Context& c, uint8_t*) {
  const uint32_t count = guest::Arg(c, 0);
  EXPECT_EQ(guest::Arg(c, 1), kSetList);
  // Sets are carved one after another: a 64-byte header, then 64 bytes per shape, so a count of 2
  // takes 192 bytes. The header holds the count at +52 and the address of the first shape at +60.
  const uint32_t set = s_set_memory;
  s_set_memory += 64 + 64 * count;
  guest::Fill(set, 0, 64 + 64 * count);
  guest::Write32(set + 52, count);
  guest::Write32(set + 60, set + 64);
  for (uint32_t i = 0; i < count; ++i) guest::Write32(set + 64 + 64 * i, 1);
  SetCalls().created_counts.push_back(count);
  c.eax = set;
  guest::Return(c);
}

// Only records the address. The memory is not reused, so a freed set stays readable until the next
// SetUp.
void FakeFreeSet(X86Context& c, uint8_t*) {
  EXPECT_EQ(guest::Arg(c, 1), kSetList);
  SetCalls().freed.push_back(guest::Arg(c, 0));
  guest::Return(c);
}

}  // namespace

ShapeSetCalls& SetCalls() {
  static ShapeSetCalls s_calls;
  return s_calls;
}

void NodeProgTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  SetCalls() = {};
  const uint32_t s = Scratch();
  guest::Fill(s, 0, 0x100000);
  // The heap's 0x40000 bytes end exactly where the shape sets begin.
  guest::Call(ctx(), sub_00079F50, {game::heap::kGameHeap, s + 0x80000, 0x40000});
  s_set_memory = s + 0xC0000;
  // Angles in degrees: the game's float angle unit.
  WriteFloats(0x13FD04, {1.0f});
  WriteFloats(0x144FD8, {static_cast<float>(kTurn / 16384)});
  WriteFloats(0x144FD4, {1.0f / 2048});
  WriteFloats(0x144FD0, {static_cast<float>(65536 / kTurn)});
  WriteFloats(0x144FDC, {2048.0f});
  // Degrees to 16-bit angle units, 65536 to the turn: 90 degrees becomes 16384. The next constant
  // converts back.
  WriteFloats(0x143098, {65536.0f / 360});
  WriteFloats(0x1419E8, {360.0f / 65536});
  WriteFloats(0x147BD8, {180.0f});
  WriteFloats(0x144734, {360.0f});
  WriteFloats(0x148A30, {-180.0f});
  WriteFloats(0x13FD00, {0.5f});
  guest::Call(ctx(), sub_000799B0);
  table_ = guest::Read32(0x9C1258);
  // The axis letters: X/x, Y/y, Z/z name axes 0, 1, 2.
  WriteTable(0xBFF08, {0xBFEE0, 0xBFEE8, 0xBFEF0, 0xBFF00});
  WriteTable(0xC02F8, {0xC02C0, 0xC02C8, 0xC02D0, 0xC02F0});
  // The range also covers the characters between 'Z' and 'x'; those and 'w'-like letters outside
  // x, y, z get 3, the index of the fourth table entry. Setting bit 0x20 folds upper case onto
  // lower case. The byte for 'X' lands at 0xBFF18, right behind the four words at 0xBFF08.
  for (uint32_t letter = 'X'; letter <= 'z'; ++letter) {
    const uint8_t axis = (letter | 0x20) == 'x'   ? 0
                         : (letter | 0x20) == 'y' ? 1
                         : (letter | 0x20) == 'z' ? 2
                                                  : 3;
    guest::Write8(0xBFEC0 + letter, axis);
    guest::Write8(0xC02B0 + letter, axis);
  }
  next_ = s;
  WriteFloats(0x13FD18, {1.0f});
  WriteFloats(0x13FC68, {0.0f});
  WriteFloats(0x1419DC, {1.0f});
  WriteFloats(0x141AA0, {1.0f});
  guest::Write32(0x9A7500, 0);  // the option mask
  harness::StandIn(0x6F5A0, FakeCreateSet);
  harness::StandIn(0x6F710, FakeFreeSet);
  Seed(12345);
  SinglePrecision(false);
}

uint32_t NodeProgTest::Data(uint32_t bytes) {
  const uint32_t at = next_;
  // Sizes round up to 16, so 180 bytes advance by 192. The check below keeps records from running
  // into the heap.
  next_ += (bytes + 15) & ~15u;
  EXPECT_LT(next_, Scratch() + 0x80000);
  return at;
}

uint32_t NodeProgTest::MakeInstance(int32_t count) {
  instance_ = Data(288);
  // A count of zero or less still reserves one node, while the count itself is stored unchanged.
  nodes_ = Data(kNodeSize * (count > 0 ? count : 1));
  guest::Write32(instance_ + 52, static_cast<uint32_t>(count));
  guest::Write32(instance_ + 56, nodes_);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t scene = Data(160);
    guest::Write32(Node(i) + 168, scene);
    guest::Write32(Node(i) + 164, instance_);
    WriteFloats(Node(i) + 36, {1, 0, 0, 0});
    WriteFloats(Node(i) + 20, {1, 1, 1, 0});
    // Three rows of four floats with the translation last in each row; node 2 stands at (2, 4, 6).
    WriteFloats(scene + 68, {1, 0, 0, static_cast<float>(i), 0, 1, 0, 2.0f * i, 0, 0, 1, 3.0f * i});
  }
  return instance_;
}

uint32_t NodeProgTest::MakeInstanceWithStates(int32_t count) {
  MakeInstance(count);
  CallCdecl(sub_000ABE30, {instance_});
  return instance_;
}

void NodeProgTest::Seed(uint32_t seed) {
  constexpr uint32_t kSelector = 0x14C1F4, kGameplay = 0x14C1EC;
  // The selector holds the address of the seed word, so the guest draws from the same seed that
  // the host copy starts with.
  guest::Write32(kSelector, kGameplay);
  guest::Write32(kGameplay, seed);
  seed_ = seed;
}

uint32_t NodeProgTest::Draw() {
  // Advances the host copy only, which lets a test predict guest draws. Seed 1 becomes 2745024 and
  // gives 41.
  seed_ = seed_ * 214013u + 2531011u;
  return seed_ >> 16;
}

void NodeProgTest::SinglePrecision(bool on) {
  // Bits 8 and 9 of the x87 control word choose the precision: 0 is single, 2 is double. The low
  // bits keep the exceptions masked.
  ctx().fpu_control = static_cast<uint16_t>(on ? 0x07F : 0x27F);
}

}  // namespace nodeprog_test

namespace nodeprog_test {

void SecondaryTest::SetUp() {
  NodeProgTest::SetUp();
  WriteFloats(0x140DA4, {0.5f});  // inertia and contact scale
  MakeInstanceWithStates(4);
  for (uint32_t i = 0; i < 4; ++i) Local(i, 0, 0, 0);
  caller_ = Data(400);
  guest::Write32(0x9A74F8, caller_);
  guest::Fill(0x9C07A0, 0, 0x480);  // the step's work area
}

uint32_t SecondaryTest::Describe(uint32_t i, uint32_t flags) {
  const uint32_t d = Data(48);
  guest::Fill(d, 0, 48);
  guest::Write32(d, flags);
  guest::Write32(State(i) + 12, d);
  // Replaces the whole flag word, so a test that needs other state flags must set them after this
  // call.
  guest::Write32(State(i) + 4, 0x5);
  return d;
}

void SecondaryTest::Local(uint32_t i, float x, float y, float z) {
  WriteFloats(Node(i) + 116, {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z});
}

void SecondaryTest::SetWorld(uint32_t i, std::initializer_list<float> m) {
  WriteFloats(Scene(i) + 68, m);
}

void SecondaryTest::ExpectVec(uint32_t at, std::initializer_list<float> want,
                              float tolerance) const {
  uint32_t k = 0;
  for (float w : want) {
    // Zero tolerance asks for exact equality. Only as many components as the list holds are
    // compared.
    if (tolerance == 0) {
      EXPECT_EQ(F(at + 4 * k), w) << "component " << k;
    } else {
      EXPECT_NEAR(F(at + 4 * k), w, tolerance) << "component " << k;
    }
    ++k;
  }
}

}  // namespace nodeprog_test
