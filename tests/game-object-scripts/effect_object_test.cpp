// The effect-object handlers: words consumed, the creator each calls, and the
// settings written into what it made.
#include "game/effects/glow_ribbon.h"
#include "game/effects/lens_flare.h"
#include "game/effects/lightning_trail.h"
#include "game/effects/node_trail.h"
#include "game/effects/swept_ribbon.h"
#include "tests/game-object-scripts/effect_fakes.h"
#include "tests/harness/stand_ins.h"

// Runs the effect-object handlers on hand-written script words and checks three results: how far
// the script pointer moved, which creator was called with which arguments, and which fields of the
// new record were filled. The creators are replaced by Creator, which logs its arguments and takes
// fake records in a fixed order, so Last can find the new record afterwards by counting back. Call
// passes a made-up thread group whose script base is image_; the names and records that script
// words refer to by offset are written there first.
GUEST_DECLARE(00090A30);
GUEST_DECLARE(00091870);
GUEST_DECLARE(00090B00);
GUEST_DECLARE(00090BE0);
GUEST_DECLARE(000911A0);
GUEST_DECLARE(00091F00);

namespace objscript_test {
namespace {

using testing::ElementsAre;

// Creators make a record with two elements: an element list for the named
// and list effects, an element array for the record-driven one.
void Creator(const char* name, X86Context& ctx, int args) {
  std::string line = std::string(name) + "(";
  for (int i = 0; i < args; ++i) line += (i ? "," : "") + Hex(guest::Arg(ctx, i));
  Calls().push_back(line + ")");
  const uint32_t e = FakeRecord();
  ctx.eax = e;
  if (e != 0) {
    // The order of the three FakeRecord calls is relied on: with e at X, cells is X + 256 and
    // elements is X + 512, which leaves FakeRecords() at X + 768. Last, and the tests that take
    // FakeRecords() - 256 as the elements, count back from there.
    const uint32_t cells = FakeRecord(), elements = FakeRecord();
    guest::Write32(e + 16, cells);
    // Cells are 16 bytes, with the element's address at +0 and the next cell's at +8; the third
    // starts with 1 where the others hold an element address. The list's elements are 128 bytes
    // apart, while the record-driven test reads the same block as an array 52 bytes apart.
    const uint32_t chain[] = {elements, 0, cells + 16, 0, elements + 128, 0, cells + 32, 0, 1};
    guest::WriteBytes(cells, chain, sizeof chain);
    guest::Write32(e + 32, 2);
    guest::Write32(e + 20, elements);
    guest::Write16(e + 24, 2);
  }
  guest::Return(ctx);
}

class EffectObjects : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    harness::StandIn(0xA81C0, [](X86Context& ctx, uint8_t*) { Creator("node", ctx, 5); });
    harness::StandIn(0xA80D0, [](X86Context& ctx, uint8_t*) { Creator("named", ctx, 3); });
    harness::StandIn(0xA78B0, [](X86Context& ctx, uint8_t*) { Creator("record", ctx, 6); });
    harness::StandIn(0xA7C60, [](X86Context& ctx, uint8_t*) { Creator("list", ctx, 6); });
    harness::StandIn(0xA82B0, [](X86Context& ctx, uint8_t*) { Creator("part", ctx, 4); });
    // The calling group: its first thread's register 23 is the script base.
    image_ = Alloc(0x1000);
    const uint32_t thread = Alloc(112);
    // Registers are four bytes wide from the start of the thread, so register 23 is at 4 * 23 =
    // 92.
    guest::Write32(thread + 92, image_);
    env_ = Alloc(112);
    guest::Write32(env_ + 16, thread);
  }
  // Works like Run of the base fixture but passes env_ in place of 0, because script offsets such
  // as 0x20 are resolved through the group to image_ + 0x20. The handler returns the address of
  // the next word, hence the division by 4.
  uint32_t Call(X86Function handler, uint32_t object, std::initializer_list<uint32_t> data) {
    const uint32_t at = Words(data);
    return (CallCdecl(handler, {env_, object, at}) - at) / 4;
  }
  // Valid right after a Creator call that succeeded and before anything else takes a fake record.
  // A failed call takes none, so this would then point at an older record.
  static uint32_t Last() { return FakeRecords() - 3 * 256; }
  uint32_t image_ = 0, env_ = 0;
};

// The script goes on at the address a handler returns, so a handler whose gate is closed must
// still step over its operands.
TEST_F(EffectObjects, ClosedGatesConsumeWhatOpenGatesConsume) {
  const uint32_t actor = Actor();
  Word(2) = guest::Read32(actor + kActorInstance);
  // Stored little-endian, this is "AAA" and its terminator in one word, so the name at offset 0 is
  // complete.
  WriteTable(image_, {0x00414141});
  struct Case {
    const char* name;
    X86Function handler;
    std::initializer_list<uint32_t> data;
    uint32_t words;
  };
  // Where a case names a kind, the first word selects the layout and with it the length: 90BE0
  // takes 2, 3 or 5 words.
  const Case cases[] = {
      {"90A30", sub_00090A30, {1}, 14},
      {"91870", sub_00091870, {1}, 14},
      {"90B00", sub_00090B00, {0}, 4},
      {"90BE0 kind 0", sub_00090BE0, {0, 0x100}, 2},
      {"90BE0 kind 1", sub_00090BE0, {1, 0x100, 0x100}, 3},
      {"90BE0 kind 2", sub_00090BE0, {2, 0x100}, 5},
      {"911A0 kind 0", sub_000911A0, {0}, 16},
      {"911A0 kind 1", sub_000911A0, {1, 0x100}, 2},
      {"91F00 kind 0", sub_00091F00, {0, 1}, 9},
      {"91F00 kind 1", sub_00091F00, {1, 1}, 12},
      {"91F00 kind 2", sub_00091F00, {2}, 1},
  };
  for (const Case& c : cases) {
    // The previous case left the gates closed, so they are opened again for each open run.
    guest::Write32(kOptionsA, kEffectsOn | kSparksOn);
    EXPECT_EQ(Call(c.handler, actor, c.data), c.words) << c.name << " open";
    guest::Write32(kOptionsA, 0);
    Calls().clear();
    EXPECT_EQ(Call(c.handler, actor, c.data), c.words) << c.name << " closed";
    EXPECT_THAT(Calls(), testing::IsEmpty()) << c.name;
  }
}

TEST_F(EffectObjects, NodeEffectSettingsAndColoursMostSignificantByteFirst) {
  const uint32_t actor = Actor();
  Call(sub_00090A30, actor,
       {2, 7, 8, 9, 40, 41, 42, 0x11223344, 0xA0B0C0D0, 90, 91, 0x1234, 0x5678, 99});
  EXPECT_THAT(Calls(),
              ElementsAre("node(" + Hex(actor) + "," + Hex(ActorNode(actor, 2)) + ",7,8,9)"));
  const uint32_t e = Last();
  EXPECT_THAT(Read(e + 56, 3), ElementsAre(40u, 41u, 42u));
  uint8_t colours[8];
  // Read as bytes because the order is the point: 0x11223344 must lie in memory as 11 22 33 44,
  // whereas a plain little-endian store would give 44 33 22 11.
  guest::ReadBytes(e + 76, colours, 8);
  EXPECT_THAT(colours, ElementsAre(0x11, 0x22, 0x33, 0x44, 0xA0, 0xB0, 0xC0, 0xD0));
  EXPECT_THAT(Read(e + 104, 2), ElementsAre(90u, 91u));
  EXPECT_EQ(guest::Read16(e + 92), 0x1234);
  EXPECT_EQ(guest::Read16(e + 94), 0x5678);
  EXPECT_EQ(guest::Read32(e + 116), 99u);

  // The direct form takes ModelNode 3 of the instance in W2 and no object.
  Calls().clear();
  Word(2) = guest::Read32(actor + kActorInstance);
  Call(sub_00091870, actor, {3, 7, 8, 9});
  EXPECT_THAT(Calls(), ElementsAre("node(0," + Hex(ActorNode(actor, 3)) + ",7,8,9)"));

  // A creator that fails gets nothing written.
  Calls().clear();
  // With no successes left FakeRecord returns 0, yet Creator has already logged the call. So one
  // call is expected, and the handler still consumes its 14 words.
  Successes() = 0;
  EXPECT_EQ(Call(sub_00090A30, actor, {2}), 14u);
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(EffectObjects, NamedEffectFindsItsParametersAfterTheNamesTerminator) {
  // "ABCD" fills its word; the terminator's word follows, then Q.
  WriteString(image_ + 0x20, "ABCD");
  guest::Write32(image_ + 0x24, 0);
  // Name and terminator are rounded up to whole words: ABCD needs 5 bytes and takes 8, so the
  // parameters start at 0x28. XYZ below needs 4 and takes 4, which puts them at 0x44.
  const uint32_t q = image_ + 0x28;
  WriteTable(q, {0x51, 0x52, 0x53});
  const uint16_t halves[4] = {1, 2, 3, 4};
  // Per-element values come in pairs, first element before second: halves 1 and 2 go to +80 of
  // elements 0 and 1, and 3 opens the pair for +82. The words at q + 20 are paired the same way,
  // so element 0 gets 7 at +88 and element 1 gets 8.
  guest::WriteBytes(q + 12, halves, sizeof halves);
  WriteTable(q + 20, {5, 6, 7, 8});
  EXPECT_EQ(Call(sub_00090B00, 0, {0x20, 10, 11, 12}), 4u);
  EXPECT_THAT(Calls(), ElementsAre("named(5E50,51,52)"));
  const uint32_t e = Last(), elements = FakeRecords() - 256;
  EXPECT_THAT(Read(e + 36, 3), ElementsAre(10u, 11u, 12u));
  EXPECT_EQ(guest::Read32(e + 60), 0x53u);
  EXPECT_EQ(guest::Read16(elements + 80), 1);
  EXPECT_EQ(guest::Read16(elements + 82), 3);
  EXPECT_EQ(guest::Read32(elements + 84), 5u);
  EXPECT_EQ(guest::Read32(elements + 88), 7u);
  EXPECT_EQ(guest::Read16(elements + 128 + 80), 2);
  EXPECT_EQ(guest::Read32(elements + 128 + 88), 8u);

  // A three-character name ends inside its own word.
  Calls().clear();
  WriteString(image_ + 0x40, "XYZ");
  WriteTable(image_ + 0x44, {0x61, 0x62, 0x63});
  Call(sub_00090B00, 0, {0x40, 0, 0, 0});
  EXPECT_THAT(Calls(), ElementsAre("named(5E50,61,62)"));
}

TEST_F(EffectObjects, RecordDrivenEffectsPickAndOverrideTheirRecord) {
  const uint32_t facing = Actor(true);
  // Records at 0x100 and 0x200: R0..R9 then two elements of five words.
  for (const uint32_t base : {0x100u, 0x200u}) {
    // A word holds its record's base plus its index, so a value seen later names its source: 0x205
    // is word 5 of the record at 0x200.
    for (uint32_t i = 0; i < 20; ++i) guest::Write32(image_ + base + 4 * i, base + i);
    guest::Write32(image_ + base + 40, 1);  // element 0's part
    guest::Write32(image_ + base + 60, 2);  // element 1's part
  }
  EXPECT_EQ(Call(sub_00090BE0, facing, {1, 0x100, 0x200}), 3u);
  EXPECT_THAT(Calls(), ElementsAre("record(" + Hex(facing) + ",200,201,202,203,204)"));
  uint32_t e = Last();
  const uint32_t instance = guest::Read32(facing + kActorInstance);
  EXPECT_EQ(guest::Read32(e + 44), 0x205u);
  EXPECT_EQ(guest::Read16(e + 36), 0x206);
  // Kind 1 takes ModelNodes by index, without the facing remap.
  uint32_t elements = guest::Read32(e + 20);
  EXPECT_EQ(guest::Read32(elements + 4), MatrixOf(instance, 1));
  EXPECT_THAT(Read(elements + 8, 3), ElementsAre(0x20Bu, 0x20Cu, 0x20Du));
  EXPECT_EQ(guest::Read32(elements + 48), 0x20Eu);
  EXPECT_EQ(guest::Read32(elements + 52 + 4), MatrixOf(instance, 2));

  // Kind 2: three settings from the words, parts through the part map.
  Calls().clear();
  // Part 1 of element 0 becomes node 2 here because a facing actor's part map is mirrored; kind 1
  // above took node 1 for the same part number. The setting at +40 still comes from the record, as
  // 0x109.
  Call(sub_00090BE0, facing, {2, 0x100, 0x77, 0x88, 0x99});
  e = Last();
  elements = guest::Read32(e + 20);
  EXPECT_EQ(guest::Read16(e + 36), 0x77);
  EXPECT_EQ(guest::Read16(e + 38), 0x88);
  EXPECT_EQ(guest::Read32(e + 52), 0x99u);
  EXPECT_EQ(guest::Read32(e + 40), 0x109u);
  EXPECT_EQ(guest::Read32(elements + 4), ActorNode(facing, 2));
}

TEST_F(EffectObjects, ListEffectAndPartEffect) {
  const uint32_t actor = Actor();
  // Entry 2 of three tables feeds +24, +28 and +32, and the float is truncated, 7.9 to 7.
  WriteFloats(0x960664 + 4 * 2, {7.9f});
  WriteTable(0x960684 + 4 * 2, {0x44});
  WriteTable(0x9A72F0 + 4 * 2, {0x55});
  EXPECT_EQ(Call(sub_000911A0, actor, {0, 1, 2, 3, 4, 2, 5, 6, 7, 8, 9, 10, 3, 20, 21, 22}), 16u);
  EXPECT_THAT(Calls(), ElementsAre("list(1,5E50," + Hex(actor) + ",2,3,4)"));
  const uint32_t e = Last(), elements = FakeRecords() - 256;
  // Creator left its counts at +24 and +32, so the values expected here also show that the handler
  // wrote over them after the creator returned.
  EXPECT_THAT(Read(e + 24, 3), ElementsAre(7u, 0x44u, 0x55u));
  EXPECT_EQ(guest::Read16(e + 60), 5);
  EXPECT_EQ(guest::Read32(e + 84), 10u);
  EXPECT_EQ(guest::Read32(elements + 16), ActorNode(actor, 3));
  EXPECT_THAT(Read(elements + 20, 3), ElementsAre(20u, 21u, 22u));

  Calls().clear();
  EXPECT_EQ(Call(sub_00091F00, actor, {1, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 12u);
  EXPECT_THAT(Calls(), ElementsAre("part(" + Hex(actor) + ",0,3,4)"));
  const uint32_t p = Last();
  EXPECT_EQ(guest::Read32(p), 0x20008u);
  EXPECT_EQ(guest::Read32(p + 20), ActorNode(actor, 2));
  // The fields do not follow the order of the words: 5 goes to +72, 7 to the halfword at +90, 8
  // back to +76 and the last three to +24.
  EXPECT_EQ(guest::Read32(p + 72), 5u);
  EXPECT_EQ(guest::Read16(p + 90), 7);
  EXPECT_EQ(guest::Read32(p + 76), 8u);
  EXPECT_THAT(Read(p + 24, 3), ElementsAre(9u, 10u, 11u));
}

}  // namespace
}  // namespace objscript_test
