// The model instance commands and the matrix column commands, called in a
// bare environment on real instances.
#include "game/scene/scene_node.h"
#include "tests/game-model/instance_fixture.h"

// The model's light sets, recorded: the word they are given lands at
// 0x9BFB40 and they answer 0x11A.
extern "C" void sub_00072590(X86Context& ctx, uint8_t*) {
  guest::Write32(0x9BFB40, guest::Arg(ctx, 2));
  ctx.eax = 0x11A;
  guest::Return(ctx);
}

namespace model_test {
namespace {

using scriptbuild::Disp;
using scriptbuild::Emitted;
using scriptbuild::R;
using testing::ElementsAre;
namespace scene = game::scene;

// A command's answer is checked in registers 19 and 21 alike; 23 is the stack pointer, and the
// stack grows downwards.
constexpr uint32_t kResult = 19, kCompare = 21, kStack = 23;

// Each test begins with the standard resource and one live instance, inst_, so a count of 1 means
// that nothing was added or released.
class ModelCommands : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    StandardResource();
    inst_ = Create();
  }
  void ExpectResult(uint32_t v) const {
    EXPECT_EQ(Reg(kResult), v);
    EXPECT_EQ(Reg(kCompare), v);
  }
  void PushWord(uint32_t v) const {
    SetReg(kStack, Reg(kStack) - 4);
    guest::Write32(Reg(kStack), v);
  }
  uint32_t inst_ = 0;
};

TEST_F(ModelCommands, CreateByInlineNameGoesOnAfterTheName) {
  Resource("abc", {TreeTemplate()}, {});
  Resource("abcd", {TreeTemplate()}, {});
  SetReg(1, 0);
  SetReg(2, 0x40);
  // The name lies in the script right behind the command, with its closing zero, and fills whole
  // words: abc takes 3 + 1 = 4 bytes, abcd 4 + 1 = 5, rounded up to 8. A wrong skip would have the
  // next command read from the middle of the name.
  for (const auto& [name, skip] : {std::pair<std::string, uint32_t>{"abc", 4}, {"abcd", 8}}) {
    const Emitted e = img().Op(kModelFamily, 0xCC382, R(1), R(2));
    img().String(name);
    EXPECT_EQ(Run(kModelFamily, e), e.end + skip) << name;
    EXPECT_EQ(Reg(kResult), Live().back()) << name;
    EXPECT_EQ(Field(Live().back(), kInstanceResource), Loads().records[name]);
    EXPECT_EQ(Loads().flags.back(), 0x41u);
  }
}

TEST_F(ModelCommands, ThePoppingCommandsTakeExactlyOneWord) {
  SetReg(1, GameName("model"));
  SetReg(2, 0);
  SetReg(3, inst_);
  const uint32_t top = Reg(kStack);
  PushWord(0x20);
  Emitted e = img().Op(kModelFamily, 0xCC3F7, R(1), R(2));
  EXPECT_EQ(Run(kModelFamily, e), e.end);
  EXPECT_EQ(Reg(kStack), top);
  EXPECT_EQ(Loads().flags.back(), 0x21u);
  EXPECT_EQ(Reg(kResult), Live().back());

  // The popped word arrives as the third argument of the recorder at the top, which files it at
  // 0x9BFB40; 0x11A is that recorder's answer.
  PushWord(0x5A);
  e = img().Op(kModelFamily, 0xCC8FA, R(3), R(2));
  EXPECT_EQ(Run(kModelFamily, e), e.end);
  EXPECT_EQ(Reg(kStack), top);
  EXPECT_EQ(guest::Read32(0x9BFB40), 0x5Au);
  ExpectResult(0x11A);

  PushWord(0x77);
  SetReg(4, 0);
  e = img().Op(kModelFamily, 0xCCA5D, R(3), R(4));
  EXPECT_EQ(Run(kModelFamily, e), e.end);
  EXPECT_EQ(Reg(kStack), top);
  ExpectResult(0);
}

TEST_F(ModelCommands, PoseCopyCountIsASignedHalfWord) {
  const uint32_t src = Create();
  WriteFloats(src + kInstanceOffset, {5, 0, 0, 1, 0, 5, 0, 2, 0, 0, 5, 3});
  WriteFloats(Node(src, 0) + kModelNodePosition, {8, 8, 8});
  SetReg(1, inst_);
  SetReg(2, src);
  Emitted e = img().Op(kModelFamily, 0xCC58C, R(1), R(2));
  // The low half 0xFFFF is -1, so no node is copied, and the high half 0x1234 has no say; the
  // offset matrix is copied regardless. Read as unsigned, the count would be 65535 and node 0
  // would have received the 8s.
  img().Word(0x1234FFFF);
  EXPECT_EQ(Run(kModelFamily, e), e.end + 4);
  EXPECT_EQ(Get(inst_ + kInstanceOffset, 12), Get(src + kInstanceOffset, 12));
  EXPECT_EQ(guest::ReadF32(Node(inst_, 0) + kModelNodePosition), 0.0f);
  e = img().Op(kModelFamily, 0xCC58C, R(1), R(2));
  img().Word(0x00000001);
  EXPECT_EQ(Run(kModelFamily, e), e.end + 4);
  EXPECT_EQ(guest::ReadF32(Node(inst_, 0) + kModelNodePosition), 8.0f);
}

TEST_F(ModelCommands, HeadingGoesToBAndNotToTheResult) {
  SetReg(kResult, 0x77);
  SetReg(kCompare, 0x78);
  SetReg(1, inst_);
  SetReg(2, 0xDEAD);
  const Emitted e = img().Op(kModelFamily, 0xCC673, R(1), R(2));
  EXPECT_EQ(Run(kModelFamily, e), e.end);
  EXPECT_EQ(Reg(kResult), 0x77u);
  EXPECT_EQ(Reg(kCompare), 0x78u);
  EXPECT_EQ(Reg(2), CallCdecl(sub_0006EF00, {inst_}));
}

TEST_F(ModelCommands, NodeLookups) {
  const uint32_t s2 = SceneOf(inst_, 2);
  struct Case {
    uint32_t body, index;
    bool map;
    uint32_t expected;
  };
  // The first four cases put the same index to four commands, which answer with the model node,
  // the SceneNode's world matrix, the SceneNode itself and the item. Index 3 gives 0 although the
  // instance has five nodes, since the limit is the node map's count of 3.
  const Case cases[] = {
      {0xCC71B, 2, true, Node(inst_, 2)},
      {0xCC778, 2, true, s2 + scene::kWorld},
      {0xCC7D0, 2, true, s2},
      {0xCC829, 2, true, items_[2]},
      {0xCC71B, 3, true, 0},           // at the node map's count
      {0xCC7D0, 0xFFFFFFFF, true, 0},  // negative
      {0xCC71B, 0, false, 0},          // no count record
  };
  const uint32_t map = Field(inst_, kInstanceNodeMap);
  for (const Case& c : cases) {
    guest::Write32(inst_ + kInstanceNodeMap, c.map ? map : 0);
    SetReg(1, inst_);
    SetReg(2, c.index);
    const Emitted e = img().Op(kModelFamily, c.body, R(1), R(2));
    EXPECT_EQ(Run(kModelFamily, e), e.end);
    EXPECT_EQ(Reg(kResult), c.expected) << std::hex << c.body << " " << c.index;
    EXPECT_EQ(Reg(kCompare), c.expected);
  }
}

TEST_F(ModelCommands, RefreshModes) {
  const uint32_t root = Node(inst_, 0);
  struct Case {
    uint8_t mode;
    bool root_copied, recomputed;
  };
  for (const Case c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, false},
                       Case{3, false, false}, Case{0xFF, false, false}}) {
    // Both marks are renewed for each mode: the flags start without kNodeRecomputed, and the -5 in
    // the root matrix survives only if nothing is copied over it.
    guest::Write32(root + kModelNodeFlags, kNodeRoot | kNodeEuler);
    WriteFloats(inst_ + kInstanceRootMatrix, {-5});
    SetReg(1, inst_);
    const Emitted e = img().Op(kModelFamily, 0xCC4F8, R(1));
    // The mode is the third byte of the instruction itself, so it is patched in after Op has
    // written the command and before it runs.
    guest::Write8(e.ip + 2, c.mode);
    EXPECT_EQ(Run(kModelFamily, e), e.end);
    EXPECT_EQ(guest::ReadF32(inst_ + kInstanceRootMatrix) != -5.0f, c.root_copied) << int{c.mode};
    EXPECT_EQ((Field(root, kModelNodeFlags) & kNodeRecomputed) != 0, c.recomputed) << int{c.mode};
  }
}

TEST_F(ModelCommands, ReleaseAndSubOpsWithoutACommand) {
  SetReg(1, 0);
  Emitted e = img().Op(kModelFamily, 0xCC4C0, R(1));
  EXPECT_EQ(Run(kModelFamily, e), e.end);
  EXPECT_EQ(Count(), 1);
  SetReg(1, inst_);
  e = img().Op(kModelFamily, 0xCC4C0, R(1));
  EXPECT_EQ(Run(kModelFamily, e), e.end);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Reg(1), inst_);

  Emitted none;
  // Sub-op 29 has no command body to name, so the instruction is written raw; the run then answers
  // 0 in place of a next address.
  none.ip = img().Raw(tables_->Op(kModelFamily), 29);
  EXPECT_EQ(Run(kModelFamily, none), 0u);
}

class ColumnCommands : public ModelCommands {};

TEST_F(ColumnCommands, AColumnWrittenAndReadBackIsUnchanged) {
  const uint32_t m = Put({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  const uint32_t v = Put({-1, -2, -3}), w = Put({0, 0, 0});
  SetReg(1, m);
  SetReg(2, v);
  SetReg(3, w);
  Emitted e = img().Op(kMatrixColumnFamily, 0xCEE32, Disp(R(1), 0), Disp(R(2), 0));
  // The word behind the operands picks column 3, elements 3, 7 and 11 of the row-ordered matrix,
  // and accounts for the 4 bytes past e.end.
  img().Word(3);
  EXPECT_EQ(Run(kMatrixColumnFamily, e), e.end + 4);
  EXPECT_EQ(Get(m, 12), (std::vector<float>{0, 1, 2, -1, 4, 5, 6, -2, 8, 9, 10, -3}));
  e = img().Op(kMatrixColumnFamily, 0xCEE7A, Disp(R(1), 0), Disp(R(3), 0));
  img().Word(3);
  EXPECT_EQ(Run(kMatrixColumnFamily, e), e.end + 4);
  EXPECT_EQ(Get(w, 3), Get(v, 3));
}

TEST_F(ColumnCommands, ItemWalk) {
  guest::Write32(Node(inst_, 1) + kModelNodeItem, Item(0x30, Item(0x31, Item(0x32))));
  SetReg(1, Field(inst_, kInstanceNodes));
  struct Case {
    uint32_t node, n, expected;
  };
  // On node 1 the chain is 0x30, 0x31, 0x32, so n 2 is its last item and n 3 runs off the end and
  // gives 0. The first case comes back last to show that a miss leaves nothing behind.
  for (const Case c :
       {Case{1, 0, 0x30}, Case{1, 2, 0x32}, Case{1, 3, 0}, Case{3, 0, 0xB0}, Case{1, 0, 0x30}}) {
    SetReg(kResult, 0x99);
    const Emitted e = img().Op(kMatrixColumnFamily, 0xCEEF9, R(1));
    img().Word(c.node);
    img().Word(c.n);
    EXPECT_EQ(Run(kMatrixColumnFamily, e), e.end + 8);
    EXPECT_EQ(Reg(kResult), c.expected) << c.node << " " << c.n;
    EXPECT_EQ(Reg(kCompare), c.expected);
  }
}

TEST_F(ColumnCommands, NodeMatricesKeepsTheFirstLookup) {
  const uint32_t model = Alloc(64);
  SetReg(1, model);
  SetReg(2, 9);
  const Emitted e = img().Op(kMatrixColumnFamily, 0xCEF6E, R(1), R(2));
  EXPECT_EQ(Run(kMatrixColumnFamily, e), e.end);
  ExpectResult(0x1009);
  EXPECT_THAT(Loads().parts, ElementsAre(9u, 6u, 3u, 0u, 17u));
}

TEST_F(ColumnCommands, PlacementPutsTheRootAgainstTheOther) {
  const uint32_t other = Create();
  guest::Write32(other + kInstanceFlags, kYawAxes);
  const uint32_t s1 = SceneOf(inst_, 0), s2 = SceneOf(other, 0);
  SetWorld(s1, {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30});
  SetWorld(s2, {0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0});
  SetReg(1, inst_);
  SetReg(2, other);
  SetReg(3, guest::F(2.0f));
  const Emitted e = img().Op(kMatrixColumnFamily, 0xCEFE6, R(1), R(2));
  img().Raw(0, 0, 0, 3);
  EXPECT_EQ(Run(kMatrixColumnFamily, e), e.end + 4);
  const std::vector<float> w = Get(s2 + scene::kWorld, 12);
  // Each coordinate is the first root's less 2 times the other's second column (1, 2, 3): 10 - 2 =
  // 8, 20 - 4 = 16, 30 - 6 = 24.
  EXPECT_EQ(w[3], 8.0f);
  EXPECT_EQ(w[7], 16.0f);
  EXPECT_EQ(w[11], 24.0f);
  EXPECT_EQ(Get(other + kInstanceRootMatrix, 12), w);
}

TEST_F(ColumnCommands, PoseResets) {
  const uint32_t holder = Alloc(128);
  guest::Write32(holder + 120, inst_);
  SetReg(1, holder);
  const uint32_t node = Node(inst_, 1);
  const std::vector<float> pose = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  struct Case {
    uint8_t f, g;
    std::vector<float> expected;
  };
  // Bit 0x40 of f zeroes the first three floats. Bit 0x80 and g 1 together set floats 4 to 6 to 1
  // and 12 to 14 to 0. The fourth float of each group and the whole third group keep their values.
  const Case cases[] = {
      {0, 0, pose},
      {0xC0, 1, {0, 0, 0, 4, 1, 1, 1, 8, 9, 10, 11, 12, 0, 0, 0, 16}},
      {0x40, 0, {0, 0, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
  };
  for (const Case& c : cases) {
    guest::WriteBytes(node + kModelNodePosition, pose.data(), 64);
    const Emitted e = img().Op(kMatrixColumnFamily, 0xCF0FD, R(1));
    img().Word(c.f | c.g << 8);
    img().Word(1);
    EXPECT_EQ(Run(kMatrixColumnFamily, e), e.end + 8);
    EXPECT_EQ(Get(node + kModelNodePosition, 16), c.expected) << int{c.f} << " " << int{c.g};
  }
}

}  // namespace
}  // namespace model_test
