// The shape collision commands, called in a bare environment on real sets.
#include <array>
#include <bit>
#include <memory>

#include "game/model/model_instance.h"
#include "game/scene/scene_node.h"
#include "tests/game-model/collision_fixture.h"
#include "tests/harness/script_builder.h"

namespace collision_test {
namespace {

using scriptbuild::Emitted;
using scriptbuild::kShapeFamily;
using scriptbuild::R;

// Runs single commands of the shape family from a small script image and checks what they do to
// real collision sets. A test puts operands into registers of bank 1, emits a command, with inline
// words where it takes them, and calls Run, which returns the next instruction address. Results
// come back in registers 19 and 21, and 23 is the script's stack pointer. Registers keep their
// values between the commands of one test, so later steps often lean on operands set earlier.
constexpr uint32_t kResult = 19, kCompare = 21, kPc = 22, kStack = 23;
constexpr float kUnit = 0.5f;  // the script unit scale

class ShapeCommands : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    WriteFloats(0x1419DC, {kUnit});
    uint32_t base = 0, size = 0x100000;
    // One block serves both: the script image starts at its base and the bare environment lies
    // 0x80000 above it.
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                         mem::PAGE_READWRITE);
    tables_ = std::make_unique<scriptbuild::Tables>();
    img_ = std::make_unique<scriptbuild::ScriptImage>(*tables_, base);
    img_->Header(1, 4, 16);
    bare_ = scriptbuild::BareEnvironment::Make(base + 0x80000, 1, 4, 16, base);
    // An instance of three nodes whose map counts two; node 1 has a SceneNode.
    inst_ = Scratch() + 0x10000;
    const uint32_t map = inst_ + 0x1000, nodes = inst_ + game::model::kInstanceHeaderSize;
    // The map counts 2 while the instance has 3 nodes, so node 2 exists in the array but lies past
    // the map's count; the builder test relies on that gap.
    guest::Write16(map, 2);
    guest::Write32(inst_ + game::model::kInstanceNodeMap, map);
    guest::Write32(inst_ + game::model::kInstanceNodeCount, 3);
    guest::Write32(inst_ + game::model::kInstanceNodes, nodes);
    scene_ = Scratch() + 0x12000;
    guest::Write32(game::model::ModelNodeAt(nodes, 1) + game::model::kModelNodeScene, scene_);
    set_ = NewSet(2);
  }
  uint32_t Run(const Emitted& e) {
    // Finishing before each call lets a test emit a command, run it, and then emit the next one
    // into the same image.
    img_->Finish();
    const uint32_t esp = ctx().esp;
    const uint32_t next =
        scriptbuild::CallFamily(ctx(), kShapeFamily, bare_.env, bare_.Bank(1), e.ip);
    // A command must leave the guest's own stack where it found it; the script stack in register
    // 23 is separate.
    EXPECT_EQ(ctx().esp, esp);
    return next;
  }
  uint32_t Reg(uint32_t k) const { return bare_.Reg(1, k); }
  void SetReg(uint32_t k, uint32_t v) const { bare_.SetReg(1, k, v); }
  void PushWord(uint32_t v) const {
    // The script stack grows downwards, so the word pushed last has the lowest address.
    SetReg(kStack, Reg(kStack) - 4);
    guest::Write32(Reg(kStack), v);
  }
  void Inline(int16_t shape, int16_t node, std::initializer_list<float> floats) {
    // The shape goes in the low half and the node in the high half. The casts to uint16_t keep a
    // negative number from spreading its sign into the other half: shape 0 with node -1 packs to
    // 0xFFFF0000.
    img_->Word(static_cast<uint16_t>(shape) | static_cast<uint32_t>(static_cast<uint16_t>(node))
                                                  << 16);
    for (float f : floats) img_->Word(std::bit_cast<uint32_t>(f));
  }
  // Runs a builder on shape k of the set with matrix operand b.
  uint32_t BuildOn(uint32_t body, uint32_t b, int16_t k, int16_t node,
                   std::initializer_list<float> floats) {
    SetReg(1, set_);
    SetReg(2, b);
    const Emitted e = img_->Op(kShapeFamily, body, R(1), R(2));
    Inline(k, node, floats);
    const uint32_t next = Run(e);
    // The command has to step over all of its inline words, even when it refuses the shape or
    // finds no matrix; stopping short would leave the script running data as code.
    EXPECT_EQ(next, img_->Cursor()) << std::hex << body;
    return next;
  }
  uint32_t ShapeWord(int k, uint32_t offset) const { return Word(Shape(set_, k) + offset); }

  std::unique_ptr<scriptbuild::Tables> tables_;
  std::unique_ptr<scriptbuild::ScriptImage> img_;
  scriptbuild::BareEnvironment bare_;
  uint32_t inst_ = 0, scene_ = 0, set_ = 0;
};

TEST_F(ShapeCommands, NodeBuildersFindTheMatrixAndLeaveTheShapeOff) {
  // Node -1 selects the fixed matrix and is stored widened to 32 bits. The floats are multiplied
  // by the unit scale: (2, 4, 0, 8) becomes (1, 2, 0, 4).
  BuildOn(0xCD4D2, inst_, 0, -1, {2, 4, 0, 8});
  EXPECT_EQ(ShapeWord(0, kShapeFlags), kSphere | kOff);
  EXPECT_EQ(ShapeWord(0, kShapeMatrix), kFixedMatrix);
  EXPECT_EQ(ShapeWord(0, kShapeNode), 0xFFFFFFFFu);
  EXPECT_EQ(Get(Shape(set_, 0) + kShapeFirst, 4), (std::vector<float>{1, 2, 0, 4}));
  BuildOn(0xCD598, inst_, 1, 1, {2, 4, 6, 8, 10, 12, 14, 16});
  EXPECT_EQ(ShapeWord(1, kShapeFlags), kCapsule | kOff);
  EXPECT_EQ(ShapeWord(1, kShapeMatrix), scene_ + game::scene::kWorld);
  EXPECT_EQ(ShapeWord(1, kShapeNode), 1u);
  // The stored order differs from the inline order: the eighth float, 16 x 0.5 = 8, comes fourth,
  // ahead of 4, 5, 6 from the fourth to sixth. The seventh is not among the words read here.
  EXPECT_EQ(Get(Shape(set_, 1) + kShapeFirst, 7), (std::vector<float>{1, 2, 3, 8, 4, 5, 6}));
  // A node past the map's count: unbound and off, the index kept.
  BuildOn(0xCD692, inst_, 0, 2, {0, 0, 0, 2, 2, 2, 0});  // the face word last
  EXPECT_EQ(ShapeWord(0, kShapeFlags), kSolidBox | kOff | kUnbound);
  EXPECT_EQ(ShapeWord(0, kShapeNode), 2u);
}

TEST_F(ShapeCommands, MatrixBuildersAndTheScaledFaceWord) {
  const uint32_t m = Identity();
  SetReg(1, set_);
  SetReg(2, m);
  Emitted e = img_->Op(kShapeFamily, 0xCDCC6, R(1), R(2));
  Inline(1, 5, {0, 0, 0, 4, 4, 4});
  img_->Word(0x60000);
  EXPECT_EQ(Run(e), img_->Cursor());
  // This form scales the face word as it does the lengths: 0x60000 x 0.5 = 0x30000. Node number 5
  // is stored although there is no instance to look it up in.
  EXPECT_EQ(ShapeWord(1, kShapeFlags), 0x30000 | kSolidBox | kOff);
  EXPECT_EQ(ShapeWord(1, kShapeMatrix), m);
  EXPECT_EQ(ShapeWord(1, kShapeNode), 5u);
  // The node form passes the face word as it is.
  e = img_->Op(kShapeFamily, 0xCD776, R(1), R(2));
  // Operands are read when the command runs, so a register may still change after the command is
  // emitted.
  SetReg(2, inst_);
  Inline(1, 1, {0, 0, 0, 4, 4, 4});
  img_->Word(0x60000);
  EXPECT_EQ(Run(e), img_->Cursor());
  EXPECT_EQ(ShapeWord(1, kShapeFlags), 0x60000 | kBoxInterior | kOff);
  // A matrix of 0: unbound and off.
  BuildOn(0xCDB70, 0, 0, 3, {2, 4, 6, 8});
  EXPECT_EQ(ShapeWord(0, kShapeFlags) & (kOff | kUnbound), kOff | kUnbound);
  EXPECT_EQ(ShapeWord(0, kShapeNode), 3u);
  // A shape outside the set: nothing written, the thread goes on.
  guest::Write32(Shape(set_, 0), 0x1234);
  std::array<uint32_t, 16> past{}, now{};  // words: the next block's header holds NaNs
  guest::ReadBytes(Shape(set_, 2), past.data(), sizeof past);
  BuildOn(0xCDC01, m, 2, 0, {1, 1, 1, 1, 1, 1, 1, 1});
  BuildOn(0xCDB70, m, -1, 0, {1, 1, 1, 1});
  EXPECT_EQ(ShapeWord(0, kShapeFlags), 0x1234u);
  guest::ReadBytes(Shape(set_, 2), now.data(), sizeof now);
  EXPECT_EQ(now, past);
}

TEST_F(ShapeCommands, CreateUnlinkFreeAndTheListBound) {
  SetReg(1, 3);
  SetReg(2, 2);
  Emitted e = img_->Op(kShapeFamily, 0xCD3EF, R(1), R(2));
  EXPECT_EQ(Run(e), e.end);
  const uint32_t created = Reg(kResult);
  ASSERT_NE(created, 0u);
  // The compare register gets the new set's address too, so it is nonzero exactly when a set was
  // made.
  EXPECT_EQ(Reg(kCompare), created);
  EXPECT_EQ(Word(ListRecord(2) + kListNext), created);
  EXPECT_EQ(Word(created + kSetCount), 3u);
  // List 8 is not one of the eight: nothing is made.
  SetReg(2, 8);
  // Register 1 still asks for 3 shapes, so the list number is what makes this fail; valid numbers
  // run from 0 to 7.
  e = img_->Op(kShapeFamily, 0xCD3A3, R(1), R(2));
  EXPECT_EQ(Run(e), e.end);
  EXPECT_EQ(Reg(kResult), 0u);
  EXPECT_EQ(Word(ListRecord(7) + kListSetCount), 0u);
  // Unlink, then free (A = 0 frees nothing).
  SetReg(1, created);
  SetReg(2, 2);
  e = img_->Op(kShapeFamily, 0xCD48C, R(1), R(2));
  EXPECT_EQ(Run(e), e.end);
  EXPECT_EQ(Word(ListRecord(2) + kListSetCount), 0u);
  SetReg(3, 0);
  e = img_->Op(kShapeFamily, 0xCD43B, R(3), R(2));
  EXPECT_EQ(Run(e), e.end);
  e = img_->Op(kShapeFamily, 0xCD43B, R(1), R(2));
  EXPECT_EQ(Run(e), e.end);
  // Asking for a set of the same size gets the same address again, which shows that the block had
  // been freed.
  EXPECT_EQ(CallCdecl(sub_0006F5A0, {3, ListRecord(2)}), created);  // its block came back
}

TEST_F(ShapeCommands, SwitchesBindingAndSkips) {
  Sphere(Shape(set_, 0), 0, {0, 0, 0}, 1, kOff);
  // The shape starts with a matrix of 0 but knows its node number, from which the binding command
  // finds node 1's world matrix in the instance.
  guest::Write32(Shape(set_, 0) + kShapeNode, 1);
  guest::Write32(Shape(set_, 1), kInactive);  // no kind
  SetReg(1, set_);
  SetReg(2, inst_);
  Emitted e = img_->Op(kShapeFamily, 0xCDB34, R(1), R(2));
  EXPECT_EQ(Run(e), e.end);
  EXPECT_EQ(ShapeWord(0, kShapeMatrix), scene_ + game::scene::kWorld);
  e = img_->Op(kShapeFamily, 0xCD85A, R(1));
  EXPECT_EQ(Run(e), e.end);
  EXPECT_EQ(ShapeWord(0, kShapeFlags), kSphere);
  EXPECT_EQ(ShapeWord(1, kShapeFlags), kInactive);
  e = img_->Op(kShapeFamily, 0xCD88C, R(1));
  EXPECT_EQ(Run(e), e.end);
  EXPECT_EQ(ShapeWord(0, kShapeFlags), kSphere | kOff);
  const uint32_t beyond = Word(Shape(set_, 2));
  // Shape 1 has no kind and index 2 is one past the set's end, so of these three calls just the
  // first may change anything.
  for (uint32_t k : {0u, 1u, 2u}) {
    SetReg(2, k);
    e = img_->Op(kShapeFamily, 0xCD8BE, R(1), R(2));
    EXPECT_EQ(Run(e), e.end);
  }
  EXPECT_EQ(ShapeWord(0, kShapeFlags), kSphere);
  EXPECT_EQ(ShapeWord(1, kShapeFlags), kInactive);  // no kind: stays off
  EXPECT_EQ(Word(Shape(set_, 2)), beyond);          // past the set: untouched
  SetReg(2, 0);
  e = img_->Op(kShapeFamily, 0xCD90B, R(1), R(2));
  EXPECT_EQ(Run(e), e.end);
  EXPECT_EQ(ShapeWord(0, kShapeFlags), kSphere | kOff);
  e = img_->Op(kShapeFamily, 0xCDDF3, R(1), R(2));
  // This command and the next step over two words (8 bytes) after their operands; the test emits
  // no such words because it checks nothing but the returned address.
  EXPECT_EQ(Run(e), e.end + 8);
  e = img_->Op(kShapeFamily, 0xCDE0A, R(1), R(2));
  EXPECT_EQ(Run(e), e.end + 8);
}

TEST_F(ShapeCommands, TheTestPopsThreeWordsAndGivesTheChain) {
  const uint32_t m = Identity();
  const uint32_t other = NewSet(1, ListRecord(3), 2);
  Sphere(Shape(other, 0), m, {1, 0, 0}, 1);
  Sphere(Shape(set_, 0), m, {0, 0, 0}, 1, kOff);
  const uint32_t top = Reg(kStack);
  for (int round = 0; round < 2; ++round) {
    PushWord(0);  // p3: include
    PushWord(0);  // p2: exclude
    PushWord(3);  // p1: the list
    // Register 23 points at p1, so +8 is p3: the include mask becomes 2, matching the 2 the other
    // set was made with.
    guest::Write32(Reg(kStack) + 8, 2);
    SetReg(1, set_);
    SetReg(2, 0);
    const Emitted e = img_->Op(kShapeFamily, 0xCD9A9, R(1), R(2));
    EXPECT_EQ(Run(e), e.end);
    // The three words, 12 bytes, come off the stack whether or not there was a hit.
    EXPECT_EQ(Reg(kStack), top);
    // In round 0 the tested shape is still off. In round 1 the spheres, with centres 1 apart and
    // radii of 1 + 1, overlap, and the other set heads the chain.
    EXPECT_EQ(Reg(kResult), round == 0 ? 0 : other) << round;
    EXPECT_EQ(Reg(kCompare), Reg(kResult));
    guest::Write32(Shape(set_, 0), kSphere);  // on for the second round
  }
}

TEST_F(ShapeCommands, FloatResults) {
  const uint32_t list = ListRecord(5);
  const uint32_t hit = NewSet(1, list);
  Sphere(Shape(hit, 0), Identity(), {0, 0, 0}, 1);
  SetContact(Shape(hit, 0), {0, 4, 0, 2.75f});
  // The hit chain is set by hand, so the reading commands need no collision test to run first.
  guest::Write32(list + kListHits, hit);
  SetReg(2, 5);
  Emitted e = img_->Op(kShapeFamily, 0xCDA0C, R(2));
  EXPECT_EQ(Run(e), e.end);
  EXPECT_EQ(Reg(kResult), std::bit_cast<uint32_t>(2.75f));
  // The compare register follows the float result: 2 for this positive depth, 0 for the 0.0 at the
  // end of the test.
  EXPECT_EQ(Reg(kCompare), 2u);
  e = img_->Op(kShapeFamily, 0xCDA51, R(2));
  EXPECT_EQ(Run(e), e.end);
  // The contact vector (0, 4, 0) is brought to length 1 and multiplied by the depth: (0, 1, 0) x
  // 2.75.
  EXPECT_EQ(Get(kContactBlock, 3), (std::vector<float>{0, 2.75f, 0}));
  // The contact output takes the point at &A: r4..r6.
  SetReg(4, std::bit_cast<uint32_t>(1.0f));
  e = img_->Op(kShapeFamily, 0xCDA96, R(4), R(2));
  EXPECT_EQ(Run(e), e.end);
  // The block gets the address of register 4 and not its value: 4 registers x 4 bytes = 16 into
  // the bank.
  EXPECT_EQ(Word(kContactBlock), bare_.Bank(1) + 16);
  EXPECT_EQ(Reg(kCompare), 2u);
  e = img_->Op(kShapeFamily, 0xCDAE5, R(4), R(2));
  EXPECT_EQ(Run(e), e.end);
  EXPECT_EQ(Reg(kResult), std::bit_cast<uint32_t>(1.0f));  // the sphere's centre, 1 away
  // A list number past the eight: 0.0.
  SetReg(2, 9);
  e = img_->Op(kShapeFamily, 0xCDA0C, R(2));
  EXPECT_EQ(Run(e), e.end);
  EXPECT_EQ(Reg(kResult), 0u);
  EXPECT_EQ(Reg(kCompare), 0u);
}

TEST_F(ShapeCommands, SubOpsPastTheTableHaveNoCommand) {
  const uint32_t ip = img_->Raw(tables_->Op(kShapeFamily), 25);
  // Set by hand so that the last check can tell an untouched program counter from one that moved;
  // a return of 0 in place of a next address marks the missing command.
  SetReg(kPc, ip);
  const uint32_t esp = ctx().esp;
  img_->Finish();
  EXPECT_EQ(scriptbuild::CallFamily(ctx(), kShapeFamily, bare_.env, bare_.Bank(1), ip), 0u);
  EXPECT_EQ(ctx().esp, esp);
  EXPECT_EQ(Reg(kPc), ip);
}

}  // namespace
}  // namespace collision_test
