// The attached-instance copy and the pose family on a group of small models.
// The order-list unlink and the model library's pose routines are recording
// fakes; the part lookup is the real one.
#include <bit>
#include <string>
#include <vector>

#include "game/actors/scene_object.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87_real.h"
#include "tests/game-floatcmds/group_fixture.h"
#include "tests/harness/stand_ins.h"

// Builds small groups of members in guest memory, calls two guest functions on them, and checks
// the resulting memory and outgoing calls. The recorders turn a call into text such as
// 6E900(address), so comparing string lists also checks call order. Pose tests assemble a command
// with Program, run it by its address and compare the returned address with the command's expected
// end. The fixtures build on one another: PoseFamily installs the sub-op table, PoseItems adds the
// record lists, and RenderStates adds class tables and two items.
GUEST_DECLARE(000923D0);
GUEST_DECLARE(00095970);

using floatcmds_test::RecordCall;
// The second template argument is the number of guest arguments recorded, so it has to agree with
// the expected text: one here gives 27870(%X), while two, as for 6EA00, gives 6EA00(%X,%X).
extern "C" void sub_00027870(X86Context& c, uint8_t* b) {
  RecordCall<0x27870, 1>(c, b);
}
extern "C" void sub_0006E900(X86Context& c, uint8_t* b) {
  RecordCall<0x6E900, 1>(c, b);
}
extern "C" void sub_0006EA00(X86Context& c, uint8_t* b) {
  RecordCall<0x6EA00, 2>(c, b);
}
extern "C" void sub_0006F080(X86Context& c, uint8_t* b) {
  RecordCall<0x6F080, 1>(c, b);
}
extern "C" void sub_0009EEC0(X86Context& c, uint8_t* b) {
  RecordCall<0x9EEC0, 1>(c, b);
}
extern "C" void sub_0006F120(X86Context& c, uint8_t* b) {
  RecordCall<0x6F120, 2>(c, b);
}
extern "C" void sub_0006EF30(X86Context& c, uint8_t* b) {
  RecordCall<0x6EF30, 2>(c, b);
}

namespace floatcmds_test {
namespace {

using Strings = std::vector<std::string>;

// A format with a single %X ignores b, so callers pass 0 for it. The text must match the
// recorder's format exactly, since calls are compared as strings.
std::string Hex(const char* f, uint32_t a, uint32_t b) {
  char t[64];
  std::snprintf(t, sizeof t, f, a, b);
  return t;
}

// ---- attached-instance copy ----

class AttachedCopy : public GroupTest {};

TEST_F(AttachedCopy, NoMembersDoNothing) {
  CallCdecl(sub_000923D0, {group_});
  EXPECT_TRUE(Calls().empty());
}

TEST_F(AttachedCopy, CopiesTheSourcesFirstItemToEveryItemThenReactivates) {
  const uint32_t idle = AddMember(1, 0);
  const uint32_t copied = AddMember(2, 3);
  // Member 0 (flags 0) is layered: it is still unlinked and reactivated.
  const uint32_t idle_entry = guest::Read32(AttachedOf(0) + 44);
  // Byte 3 of the entry at attached + 44 is what makes member 0 layered. Member 1 does not get
  // this value, and only one unlink is expected below.
  guest::Write8(idle_entry + 3, 2);
  // Starting from a word other than 1 lets the final check show that reactivation replaces the
  // whole word instead of adding a bit to it.
  guest::Write32(AttachedOf(0), 0x20000);
  const uint32_t idle_item = AddItem(MemberNode(0, 0));
  AddItem(NodeAt(SourceOf(0), 0));
  // Member 1: source node 0 has two items, the attached node 0 two; source
  // node 1 has none while attached node 1 has one.
  const uint32_t s0 = AddItem(NodeAt(SourceOf(1), 0));
  // This second source item stays unfilled. If items were copied index by index, d1 would miss the
  // 0x100 and 0x200 patterns that it must receive from s0.
  AddItem(NodeAt(SourceOf(1), 0));
  const uint32_t d0 = AddItem(MemberNode(1, 0)), d1 = AddItem(MemberNode(1, 0));
  const uint32_t lone = AddItem(MemberNode(1, 1));
  // The first block is five words (20 bytes) and the second nine words (36 bytes). Each word gets
  // its own value, so a short or shifted copy shows up.
  for (uint32_t i = 0; i < 5; ++i) guest::Write32(FirstBlock(s0) + 4 * i, 0x100 + i);
  for (uint32_t i = 0; i < 9; ++i) guest::Write32(SecondBlock(s0) + 4 * i, 0x200 + i);
  guest::Write32(FirstBlock(lone), 0xAB);

  CallCdecl(sub_000923D0, {group_});

  for (uint32_t d : {d0, d1}) {
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(guest::Read32(FirstBlock(d) + 4 * i), 0x100 + i);
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(guest::Read32(SecondBlock(d) + 4 * i), 0x200 + i);
  }
  EXPECT_EQ(guest::Read32(FirstBlock(lone)), 0xABu);  // its source node has no item
  // Member 0 has flags 0, so neither block is copied although its source node does have an item.
  EXPECT_EQ(guest::Read32(FirstBlock(idle_item)), 0u);
  EXPECT_EQ(Calls(), Strings{Hex("27870(%X)", idle_entry, 0)});
  EXPECT_EQ(guest::Read32(AttachedOf(0)), 1u);
  EXPECT_EQ(guest::Read32(AttachedOf(1)), 1u);
  (void)idle;
  (void)copied;
}

// With flags 2 only the second block is copied; flags 3 in the test above copies both. Offset 32
// is the last of the nine words, so the check also covers the end of the copy.
TEST_F(AttachedCopy, FlagBitsChooseTheBlocks) {
  AddMember(1, 2);
  const uint32_t s = AddItem(NodeAt(SourceOf(0), 0)), d = AddItem(MemberNode(0, 0));
  guest::Write32(FirstBlock(s), 7);
  guest::Write32(SecondBlock(s) + 32, 9);
  CallCdecl(sub_000923D0, {group_});
  EXPECT_EQ(guest::Read32(FirstBlock(d)), 0u);
  EXPECT_EQ(guest::Read32(SecondBlock(d) + 32), 9u);
}

// ---- pose family ----

constexpr uint8_t kOp = 2;
// The values are the sub-op numbers written into the command header, 0 to 19, and they index the
// table that PoseFamily installs. Inserting or reordering a name shifts the later ones away from
// their bodies.
enum SubOp : uint8_t {
  kFlags,
  kRefresh,
  kRestart,
  kCreate,
  kBind,
  kValues,
  kUpdate,
  kPlaceRoot,
  kRootOf,
  kRefreshOne,
  kMatrixOf,
  kPartMatrix,
  kActorMatrix,
  kActorSceneNode,
  kParameters,
  kValueOperands,
  kRenderStates,
  kWordRecord,
  kParameterWord,
  kValueStep
};

class PoseFamily : public GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    // Entry n is the body for sub-op n, in the order of SubOp: 0x95994 serves kFlags and 0x96B45
    // serves kValueStep.
    Cases(0x96BC0, {0x95994, 0x95A06, 0x95AE7, 0x95B59, 0x95BB4, 0x95D49, 0x95F2D,
                    0x95F8D, 0x95FC8, 0x96003, 0x9608D, 0x960D7, 0x96172, 0x961DC,
                    0x96268, 0x96336, 0x96549, 0x969F9, 0x96A98, 0x96B45});
    // This recorder is installed at run time during set-up, unlike the recorders defined as
    // functions above.
    harness::StandIn(0x6D650, RecordCall<0x6D650, 2>);
  }
  uint32_t Pose(uint32_t ip) { return Run(sub_00095970, ip); }
};

TEST_F(PoseFamily, MemberSelectorVisitsAllInOrderOrOne) {
  for (int i = 0; i < 4; ++i) AddMember(1);
  Program p(code_);
  // An inline operand of 0xFFFFFFFF selects every member. The command takes 12 bytes: a 4-byte
  // header, the 4-byte inline operand and one trailing word.
  const uint32_t all = p.One(kOp, kRefresh, Inline(0xFFFFFFFF));
  p.Word(0);
  EXPECT_EQ(Pose(all), all + 12);
  Strings want;
  for (int i = 0; i < 4; ++i) want.push_back(Hex("6E900(%X)", AttachedOf(i), 0));
  EXPECT_EQ(Calls(), want);

  Calls().clear();
  const uint32_t two = p.One(kOp, kRefresh, Inline(2));
  // The trailing word chooses the routine: 0 led to 6E900 above, and 1 leads to 6EA00 with a
  // second argument of 0.
  p.Word(1);
  Pose(two);
  EXPECT_EQ(Calls(), Strings{Hex("6EA00(%X,%X)", AttachedOf(2), 0)});

  Calls().clear();
  // kRefreshOne takes the attached instance's address, not a member index. A trailing word of 3
  // calls nothing, yet the command is still stepped over in full.
  const uint32_t none = p.One(kOp, kRefreshOne, Inline(AttachedOf(1)));
  p.Word(3);
  EXPECT_EQ(Pose(none), none + 12);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(PoseFamily, FlagsSetThenClear) {
  AddMember(1);
  AddMember(1);
  guest::Write32(AttachedOf(0), 0x0F);
  guest::Write32(AttachedOf(1), 0x0F);
  Program p(code_);
  const uint32_t ip = p.One(kOp, kFlags, Inline(1));
  p.Word(0x130);  // set
  p.Word(0x101);  // clear: 0x100 is in both
  EXPECT_EQ(Pose(ip), ip + 16);
  EXPECT_EQ(guest::Read32(AttachedOf(0)), 0x0Fu);
  // Setting comes first: 0x0F | 0x130 = 0x13F, then clearing 0x101 leaves 0x3E. In the opposite
  // order bit 0x100 would survive. Member 0 keeps 0x0F because the operand selects index 1 only.
  EXPECT_EQ(guest::Read32(AttachedOf(1)), 0x3Eu);
}

TEST_F(PoseFamily, RestartValueConvertsTheWordAsUnsigned) {
  AddMember(1);
  // This constant is 2^32, the amount added when the word loads as a negative signed integer.
  // 0xFFFFFFFF loads as -1 and becomes 4294967295, while 5 needs no correction.
  WriteFloats(0x13FD28, {4294967296.0f});
  for (bool single : {false, true}) {
    SinglePrecision(single);
    Calls().clear();
    Program p(code_);
    const uint32_t big = p.One(kOp, kRestart, Inline(0));
    p.Word(0xFFFFFFFF);
    const uint32_t five = p.One(kOp, kRestart, Inline(0));
    p.Word(5);
    EXPECT_EQ(Pose(big), big + 12);
    Pose(five);
    // The sum is made with the x87 type under the current precision setting and then narrowed to
    // single. A 24-bit significand cannot hold 4294967295, so the argument passed is
    // 4294967296.0f.
    const float want = (x87::Real(ctx(), -1.0) + x87::Real(ctx(), 4294967296.0)).f32();
    EXPECT_EQ(Calls(),
              (Strings{Hex("6D650(%X,%X)", AttachedOf(0), std::bit_cast<uint32_t>(want)),
                       Hex("6D650(%X,%X)", AttachedOf(0), std::bit_cast<uint32_t>(5.0f))}));
  }
}

TEST_F(PoseFamily, UpdateSkipsOneWordAndRootCommandsPassAddresses) {
  AddMember(1);
  Program p(code_);
  const uint32_t update = p.One(kOp, kUpdate, Inline(0));
  // The word's value has no effect on the recorded call, but it belongs to the command, so the
  // next one starts 12 bytes on.
  p.Word(0xDEAD);
  EXPECT_EQ(Pose(update), update + 12);
  // The first operand's slot must hold the attached instance's address, which is passed by value.
  // The second operand is passed as the address of its slot, as the expected calls show.
  SetW(3, AttachedOf(0));
  const uint32_t place = p.Pair(kOp, kPlaceRoot, Slot(3), Slot(8));
  EXPECT_EQ(Pose(place), place + 4);
  const uint32_t read = p.Pair(kOp, kRootOf, Slot(3), Slot(12));
  Pose(read);
  EXPECT_EQ(Calls(), (Strings{Hex("9EEC0(%X)", AttachedOf(0), 0),
                              Hex("6F120(%X,%X)", AttachedOf(0), SlotAddress(8)),
                              Hex("6EF30(%X,%X)", AttachedOf(0), SlotAddress(12))}));
}

TEST_F(PoseFamily, AddressCommands) {
  const uint32_t b = Instance(4), own = Instance(4);
  // The default actor: its part map remaps part 1 to node 3.
  const uint32_t actor = Alloc(272), map = Alloc(44), table = Alloc(8);
  // The actor is reached through group + 8. From it, +264 leads to its own instance and +268 to
  // the part map, whose table pointer is at +36.
  guest::Write32(group_ + 8, actor);
  guest::Write32(actor + 264, own);
  guest::Write32(actor + 268, map);
  guest::Write32(map + 36, table);
  guest::Write16(table, 2);
  guest::Write16(table + 2, 0);
  // Part 1 is looked up at table + 4. Sending it to node 3 instead of node 1 makes a lookup that
  // ignores the map give a different address.
  guest::Write16(table + 4, 3);
  auto scene = [](uint32_t instance, uint32_t j) {
    return guest::Read32(NodeAt(instance, j) + 168);
  };

  Program p(code_);
  SetW(4, b);
  const uint32_t direct = p.Pair(kOp, kMatrixOf, Slot(5), Slot(4));
  p.Word(2);
  EXPECT_EQ(Pose(direct), direct + 8);
  // The result lands in slot 5, which is byte 20 of the bank at four bytes a slot. It is an
  // address, 68 bytes into the scene node, not a copy of the matrix.
  EXPECT_EQ(Word(20), scene(b, 2) + 68);

  // Q = 0: the default actor's part map, B's instance.
  const uint32_t part = p.Pair(kOp, kPartMatrix, Slot(5), Slot(4));
  // The third operand has its own 4-byte header and 4-byte inline word. With the pair's header and
  // the part number that makes 4 + 8 + 4 = 16 bytes.
  p.More(Inline(0));
  p.Word(1);
  EXPECT_EQ(Pose(part), part + 16);
  EXPECT_EQ(Word(20), scene(b, 3) + 68);

  // Zero in the actor operand selects the default actor. Unlike kPartMatrix, which takes the
  // instance from its operand, these commands use the actor's own instance.
  SetW(6, 0);
  const uint32_t matrix = p.Pair(kOp, kActorMatrix, Slot(5), Slot(6));
  p.More(Inline(1));
  EXPECT_EQ(Pose(matrix), matrix + 12);
  EXPECT_EQ(Word(20), scene(own, 3) + 68);
  const uint32_t node = p.Pair(kOp, kActorSceneNode, Slot(5), Slot(6));
  p.More(Inline(0));
  EXPECT_EQ(Pose(node), node + 12);
  EXPECT_EQ(Word(20), scene(own, 0));
}

TEST_F(PoseFamily, ValueStepSkipsNodesWithoutAValueNode) {
  AddMember(2);
  AddMember(2);
  const uint32_t value = Alloc(20);
  // The value node hangs at +124 of the scene node, and the step goes to +16 inside it. Only
  // member 1 has one at node 1.
  guest::Write32(guest::Read32(MemberNode(1, 1) + 168) + 124, value);
  // A null scene node must be skipped before +124 is read from it, and the walk must still go on
  // to member 1.
  guest::Write32(MemberNode(0, 1) + 168, 0);
  Program p(code_);
  const uint32_t ip = p.One(kOp, kValueStep, Inline(0xFFFFFFFF));
  p.Word(1);
  p.Float(2.5f);
  EXPECT_EQ(Pose(ip), ip + 16);
  EXPECT_EQ(F(value + 16), 2.5f);
}

TEST_F(PoseFamily, SubOpPastTheBoundHolds) {
  Program p(code_);
  // The table has 20 entries, so 20 is the first number past it. The result is 0 instead of an
  // address to continue from.
  const uint32_t ip = p.Bare(kOp, 20);
  EXPECT_EQ(Pose(ip), 0u);
}

// ---- item commands ----

class PoseItems : public PoseFamily {
 protected:
  void SetUp() override {
    PoseFamily::SetUp();
    guest::Write32(group_ + 100, 1);
    // Both links point back at group + 100, which makes the list empty and circular. Creating a
    // record changes the link at +108.
    guest::Write32(group_ + 104, group_ + 100);
    guest::Write32(group_ + 108, group_ + 100);
    // The global holds the address of this cell, and the cell holds the first free link. The extra
    // level lets FreeRecord push at the front by rewriting the cell alone.
    head_ = Alloc(4);
    guest::Write32(0x9BF9D4, head_);
  }
  // One free record on the override list.
  uint32_t FreeRecord() {
    // A free entry is a 4-byte link followed by the 164-byte record, 168 in all. Commands work
    // with the record's address, hence the + 4 on return.
    const uint32_t link = Alloc(168);
    guest::Write32(link, guest::Read32(head_));
    guest::Write32(head_, link);
    return link + 4;
  }
  uint32_t head_ = 0;
};

TEST_F(PoseItems, CreateOverrideTakesAFreeRecordOrGivesZero) {
  const uint32_t record = FreeRecord();
  // The filler proves that creation writes the binding count at +148 itself, instead of relying on
  // a record that was already zeroed.
  guest::Fill(record, 0xEE, 164);
  Program p(code_);
  const uint32_t ip = p.Bare(kOp, kCreate);
  for (uint32_t i = 0; i < 5; ++i) p.Word(0x50 + i);
  EXPECT_EQ(Pose(ip), ip + 24);
  EXPECT_EQ(Word(88), record);
  EXPECT_EQ(Word(92), record);
  EXPECT_EQ(guest::Read32(record + 4), 0x51u);
  EXPECT_EQ(guest::Read32(record + 148), 0u);
  EXPECT_EQ(guest::Read32(record + 152), record);
  EXPECT_EQ(guest::Read32(group_ + 108), record + 152);

  // The only free record is now taken, so the same command stores zero in both slots and leaves
  // the group's list as it was. It still returns the normal end.
  EXPECT_EQ(Pose(ip), ip + 24);
  EXPECT_EQ(Word(88), 0u);
  EXPECT_EQ(Word(92), 0u);
  EXPECT_EQ(guest::Read32(group_ + 108), record + 152);
}

TEST_F(PoseItems, BindingsAreSavedInMemberOrderUpToSixteen) {
  AddMember(1);
  AddMember(1);
  const uint32_t i0 = AddItem(MemberNode(0, 0)), i1 = AddItem(MemberNode(1, 0));
  const uint32_t e = Alloc(164);
  // The old block addresses must be read before the command runs, because binding replaces the
  // pointers that FirstBlock follows.
  const uint32_t old0 = FirstBlock(i0), old1 = FirstBlock(i1);
  SetW(2, e);
  Program p(code_);
  const uint32_t ip = p.One(kOp, kBind, Slot(2));
  p.Word(0xFFFFFFFF);
  p.Word(0);
  p.Word(0);
  EXPECT_EQ(Pose(ip), ip + 16);
  EXPECT_EQ(guest::Read32(e + 148), 2u);
  // The record keeps up to sixteen pairs: the bound pointer's address from +20 and its old value
  // from +84. The layout is 20 + 16 * 4 = 84, then 84 + 64 = 148, where the count sits.
  EXPECT_EQ(guest::Read32(e + 20), Descriptor(i0) + 12);
  EXPECT_EQ(guest::Read32(e + 24), Descriptor(i1) + 12);
  EXPECT_EQ(guest::Read32(e + 84), old0);
  EXPECT_EQ(guest::Read32(e + 88), old1);
  EXPECT_EQ(FirstBlock(i0), e);

  // Every item (K < 0): bound without a record of it.
  const uint32_t e2 = Alloc(164);
  SetW(2, e2);
  const uint32_t every = p.One(kOp, kBind, Slot(2));
  p.Word(0xFFFFFFFF);
  p.Word(0xFFFFFFFF);
  p.Word(0xFFFFFFFF);
  Pose(every);
  EXPECT_EQ(guest::Read32(e2 + 148), 0u);
  EXPECT_EQ(FirstBlock(i1), e2);

  // A full record refuses the binding.
  const uint32_t full = Alloc(164);
  // Sixteen entries fill both arrays; a seventeenth saved address would land on +84, the first old
  // value. The same command is rerun with slot 2 naming this record, and the item keeps e2.
  guest::Write32(full + 148, 16);
  SetW(2, full);
  Pose(ip);
  EXPECT_EQ(guest::Read32(full + 148), 16u);
  EXPECT_EQ(FirstBlock(i0), e2);
}

TEST_F(PoseItems, ValuesSetTheCopyBitEvenWithoutItems) {
  AddMember(1, 0);
  AddMember(2, 0);
  const uint32_t it = AddItem(MemberNode(1, 1));
  Program p(code_);
  const uint32_t none = p.One(kOp, kValues, Inline(0xFFFFFFFF));
  // The fourth word, 0 here, is the mask of values to write. Neither 1 nor 2 is stored, but both
  // members get bit 1, the flag for copying the first block, even member 0 which has no items.
  for (uint32_t w : {0xFFFFFFFFu, 0xFFFFFFFFu, 0u, 1u, 2u}) p.Word(w);
  EXPECT_EQ(Pose(none), none + 28);
  EXPECT_EQ(guest::Read32(Member(0)), 1u);
  EXPECT_EQ(guest::Read32(Member(1)), 1u);
  EXPECT_EQ(guest::Read32(FirstBlock(it) + 4), 0u);

  const uint32_t both = p.One(kOp, kValues, Inline(1));
  p.Word(1);
  p.Word(0);
  // Mask 3 writes both values, the first to +4 and the second to +12 of the first block.
  p.Word(3);
  p.Float(1.5f);
  p.Float(2.5f);
  Pose(both);
  EXPECT_EQ(F(FirstBlock(it) + 4), 1.5f);
  EXPECT_EQ(F(FirstBlock(it) + 12), 2.5f);

  // The operand form: both values immediates in the one temp.
  const uint32_t operands = p.One(kOp, kValueOperands, Inline(1));
  p.Word(1);
  p.Word(0xFFFFFFFF);
  p.Word(3);
  // Both immediates resolve into the same temp, so the first value must be stored before the
  // second operand is resolved. Otherwise both fields would read 8.
  p.More(Imm(7.0f));
  p.More(Imm(8.0f));
  EXPECT_EQ(Pose(operands), p.Here());
  EXPECT_EQ(F(FirstBlock(it) + 4), 7.0f);
  EXPECT_EQ(F(FirstBlock(it) + 12), 8.0f);
}

TEST_F(PoseItems, NamedItemCommandsSkipMembersWithoutTheItem) {
  AddMember(1);
  AddMember(1);
  AddItem(MemberNode(0, 0));
  AddItem(MemberNode(1, 0));
  const uint32_t second = AddItem(MemberNode(1, 0));
  guest::Write32(Parameters(second), 0x0F);
  Program p(code_);
  const uint32_t ip = p.One(kOp, kParameters, Inline(0xFFFFFFFF));
  // The low half of the word is the node and the high half the item. Member 0 has only item 0
  // there, so the command passes over it and acts on member 1.
  p.Word(1 << 16);  // node 0, item 1
  p.Word(0x30);
  p.Word(0x11);
  p.Float(1);
  p.Float(2);
  p.Float(3);
  p.Word(0x77);
  EXPECT_EQ(Pose(ip), ip + 36);
  // Set comes before clear here too: 0x0F | 0x30 = 0x3F, and removing 0x11 leaves 0x2E.
  EXPECT_EQ(guest::Read32(Parameters(second)), 0x2Eu);
  EXPECT_EQ(F(Parameters(second) + 12), 3.0f);
  EXPECT_EQ(guest::Read32(Parameters(second) + 16), 0x77u);

  SetW(1, 0x99);
  const uint32_t word = p.Pair(kOp, kParameterWord, Inline(0xFFFFFFFF), Slot(1));
  p.Word(1 << 16);
  EXPECT_EQ(Pose(word), word + 16);
  EXPECT_EQ(guest::Read32(Parameters(second) + 16), 0x99u);
  const uint32_t record = p.Pair(kOp, kWordRecord, Inline(0xFFFFFFFF), Slot(1));
  p.Word(1 << 16);
  Pose(record);
  EXPECT_EQ(guest::Read32(WordRecord(second) + 16), 0x99u);
}

class RenderStates : public PoseItems {
 protected:
  void SetUp() override {
    PoseItems::SetUp();
    // Selector 8 is class 4 (0-based 3), selector 12 class 1, 16 class 2, 20 class 3.
    for (uint32_t t : {0x96C90u, 0x96C20u}) {
      // Each table maps a selector, which is a byte offset into the 36-byte second block, to a
      // 0-based class. Offsets not named below fall in the last class, 4, whose value is stored as
      // a plain byte.
      guest::Fill(t, 4, 36);
      guest::Write8(t + 8, 3);
      guest::Write8(t + 12, 0);
      guest::Write8(t + 16, 1);
      guest::Write8(t + 20, 2);
    }
    // There are two sets of tables, each with five class bodies, then four bodies for class 1 and
    // eleven for class 2. Both sets are needed because the tests store with negative and
    // non-negative item numbers.
    Cases(0x96C80, {0x96853, 0x968AB, 0x96962, 0x96983, 0x969A0});
    Cases(0x96CB4, {0x96866, 0x96875, 0x96887, 0x96899});
    Cases(0x96CC4, {0x968BE, 0x968CC, 0x968DE, 0x968F0, 0x96902, 0x96914, 0x96926, 0x96935, 0x96944,
                    0x96953, 0x968BE});
    Cases(0x96C10, {0x96642, 0x9669A, 0x9674E, 0x9676B, 0x96788});
    Cases(0x96C44, {0x96655, 0x96664, 0x96676, 0x96688});
    Cases(0x96C54, {0x966AD, 0x966B8, 0x966CA, 0x966DC, 0x966EE, 0x96700, 0x96712, 0x96721, 0x96730,
                    0x9673F, 0x966AD});
    AddMember(1, 0);
    items_[0] = AddItem(MemberNode(0, 0));
    items_[1] = AddItem(MemberNode(0, 0));
  }
  uint32_t Store(int8_t m, int8_t k, uint8_t s, uint8_t v) {
    Program p(code_);
    const uint32_t ip = p.One(kOp, kRenderStates, Inline(0));
    // Packs node, item, selector and value from the low byte up: Store(-1, 1, 3, 0x42) gives
    // 0x420301FF. The uint8_t casts keep a negative node or item from spreading its sign bits over
    // the other fields.
    p.Word(uint8_t(m) | uint32_t{uint8_t(k)} << 8 | uint32_t{s} << 16 | uint32_t{v} << 24);
    return Pose(ip) - ip;
  }
  uint32_t At(int i, uint32_t s) { return guest::Read32(SecondBlock(items_[i]) + s); }
  uint32_t items_[2] = {};
};

TEST_F(RenderStates, ItemSelectionAndCopyBit) {
  // An item of 0x80 is -128, and any negative number selects every item. Selector 2 is byte 2 of
  // the block, hence the shift by 16 below.
  EXPECT_EQ(Store(0, int8_t(0x80), 2, 0x41), 12u);
  EXPECT_EQ(At(0, 0) >> 16 & 0xFF, 0x41u);
  EXPECT_EQ(At(1, 0) >> 16 & 0xFF, 0x41u);
  // Bit 2 marks the second block for copying, the counterpart of the bit 1 that the value commands
  // set.
  EXPECT_EQ(guest::Read32(Member(0)), 2u);
  Store(-1, 1, 3, 0x42);  // every node, item 1 only
  EXPECT_EQ(At(0, 0) >> 24, 0u);
  EXPECT_EQ(At(1, 0) >> 24, 0x42u);
  Store(0, 2, 3, 0x43);  // no third item: nothing
  EXPECT_EQ(At(1, 0) >> 24, 0x42u);
}

TEST_F(RenderStates, ClassesChooseTheStore) {
  struct Case {
    uint8_t s, v;
    bool byte;
    uint32_t want;
  };
  // Values inside a class's range become a full word: 4 gives 0x303 and 9 gives 0x308 in class 2,
  // 5 gives 0x1505 in class 3, 7 gives 0x207 in class 4. The other rows are stored as the raw
  // byte.
  const Case cases[] = {{12, 1, false, 0x8006}, {12, 3, false, 0x800A}, {12, 0, true, 0},
                        {12, 9, true, 9},       {16, 0, true, 0},       {16, 4, false, 0x303},
                        {16, 9, false, 0x308},  {16, 11, true, 11},     {20, 5, false, 0x1505},
                        {20, 16, true, 16},     {8, 7, false, 0x207},   {24, 200, true, 200},
                        {34, 0x5A, true, 0x5A}};
  for (int k : {-1, 0}) {
    for (const Case& c : cases) {
      // The high bytes are preset so that a word store must clear them to match, whereas a byte
      // store leaves them and is compared by its low byte.
      guest::Write32(SecondBlock(items_[0]) + c.s, 0xFFFFFF00);
      Store(0, static_cast<int8_t>(k), c.s, c.v);
      const uint32_t got = At(0, c.s);
      EXPECT_EQ(c.byte ? (got & 0xFF) : got, c.want) << "s " << int(c.s) << " v " << int(c.v);
    }
    // Class 4 with v = 9 and a selector past the block store nothing.
    guest::Write32(SecondBlock(items_[0]) + 8, 0x1234);
    Store(0, static_cast<int8_t>(k), 8, 9);
    EXPECT_EQ(At(0, 8), 0x1234u);
    const uint32_t after = guest::Read32(SecondBlock(items_[0]) + 36);
    // Offset 36 is the first byte past the nine-word block, so the word there must come through
    // unchanged.
    Store(0, static_cast<int8_t>(k), 36, 1);
    EXPECT_EQ(guest::Read32(SecondBlock(items_[0]) + 36), after);
  }
}

}  // namespace
}  // namespace floatcmds_test
