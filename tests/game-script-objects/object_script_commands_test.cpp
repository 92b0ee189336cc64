// The object-script commands of script programs: module, groups, threads
// and entries, chained set-up, events and their filter, built-in routines,
// named resources and effects at a character.
#include "game/match_setup/setup_block.h"
#include "game/model/model_instance.h"
#include "tests/game-script-objects/commands_fixture.h"

// Emits script instructions into a guest image, runs the family handler on them and compares what
// it leaves behind. Run returns the address of the next instruction, or 0 when the handler does
// not let the thread go on. The routines the handler calls are fakes: they append their arguments
// to Seen() and answer what the test put in Answers(), otherwise their own address plus one, such
// as 0x27E61 for 27E60. Calls pile up within a test, so loops that compare the whole list clear it
// first. The Effects fixture adds an actor and a jump table for the spawning command.
GUEST_DECLARE(000CF1B0);
GUEST_DECLARE(000CF879);

// The second argument is the number of stack words the fake records: 9D1A0 has 5 and shows up as
// five values in the call text, while a count of 0 gives empty brackets.
FAKE(0008FF80, 0)
FAKE(0008FDF0, 0)
FAKE(0008F8F0, 0)
FAKE(0008FA00, 0)
FAKE(0009D1A0, 5)
FAKE(0009D460, 4)
FAKE(00094740, 3)
FAKE(00027710, 4)
FAKE(00027E60, 3)
FAKE(00027CF0, 3)
FAKE(00072920, 3)
FAKE(000759B0, 2)
FAKE(0007BF50, 1)
FAKE(0007BF70, 2)
FAKE(0008FFD0, 6)
FAKE(0006D870, 2)
FAKE(0006D520, 3)
FAKE(000458A0, 6)
FAKE(00045DF0, 6)
FAKE(00045A90, 6)
FAKE(00045CA0, 6)
FAKE(00045FF0, 6)
FAKE(00045ED0, 6)

namespace commands_test {
namespace {

constexpr uint32_t kFamily = 0xCF1B0;
namespace model = game::model;

class ObjectScriptCommands : public CommandsTest {
 protected:
  uint32_t Run(const Emitted& e) { return Exec(sub_000CF1B0, e); }
  uint32_t Base() const { return image(); }
  // A model set whose chain holds `items` instances (flags given), the set's
  // own flags first.
  uint32_t ModelSet(std::initializer_list<uint32_t> flags) {
    // The first flag word belongs to the set, which is itself an instance and carries the chain's
    // head; the others become chained items in order. Pass at least two words, because the head's
    // next pointer is written only when an item is appended.
    std::vector<uint32_t> all;
    for (uint32_t f : flags) {
      const uint32_t i = Scratch(model::kInstanceHeaderSize);
      guest::Write32(i, f);
      all.push_back(i);
    }
    const uint32_t set = all[0], head = set + model::kInstanceChain;
    guest::Write32(head, model::kHeadItem);
    uint32_t last = head;
    for (size_t k = 1; k < all.size(); ++k) {
      const uint32_t link = all[k] + model::kInstanceChain;
      // A link holds item, previous, next. The new link points on to the head at once, so the ring
      // is closed after each append and only the head's previous pointer is left for the end.
      WriteTable(link, {all[k], last, head});
      guest::Write32(last + 8, link);
      last = link;
    }
    guest::Write32(head + 4, last);
    items_ = all;
    return set;
  }
  std::vector<uint32_t> items_;
};

TEST_F(ObjectScriptCommands, ModuleBodiesCallTheModuleAndGoOn) {
  const struct {
    uint32_t body;
    const char* call;
  } cases[] = {
      {0xCF454, "8FF80()"}, {0xCF464, "8FDF0()"}, {0xCF63D, "8F8F0()"}, {0xCF64D, "8FA00()"}};
  for (const auto& k : cases) {
    Calls().clear();
    const Emitted e = img().Op(kFamily, k.body);
    // These bodies take no operands or trailing words, so the next instruction follows the
    // four-byte header directly.
    EXPECT_EQ(Run(e), e.ip + 4);
    EXPECT_EQ(Seen(), std::vector<std::string>{k.call});
  }
}

TEST_F(ObjectScriptCommands, CreateAndAttachPassTheirWordsAndKeepTheResult) {
  Answers()[0x9D1A0] = 0x4440;
  Answers()[0x9D460] = 0;
  Answers()[0x94740] = 1;
  const Emitted create = img().Op(kFamily, 0xCF65D, Imm(0x7000));
  // Four words follow the operands, hence end + 16. The first is an offset into the image: 0x40
  // reaches the call as Base() + 0x40, while 2, 3 and 9 arrive unchanged.
  for (uint32_t w : {0x40u, 2u, 3u, 9u}) img().Word(w);
  EXPECT_EQ(Run(create), create.end + 16);
  EXPECT_EQ(Get(kResult), 0x4440u);
  EXPECT_EQ(Get(kCompare), 0x4440u);

  const Emitted empty = img().Op(kFamily, 0xCF7BE);
  for (uint32_t w : {0x80u, 0u, 4u, 7u}) img().Word(w);
  // With no operand the words start right after the header: 4 + 4 * 4 = 20 bytes from ip.
  EXPECT_EQ(Run(empty), empty.ip + 20);
  EXPECT_EQ(Get(kResult), 0u);

  // A marker value: attach reports through the compare register alone, so 55 has to survive the
  // call that answers 1.
  Set(kResult, 55);
  const Emitted attach = img().Op(kFamily, 0xCF7FA, Imm(0x7100), Imm(0x7200));
  img().Word(3);
  EXPECT_EQ(Run(attach), attach.end + 4);
  EXPECT_EQ(Get(kCompare), 1u);
  EXPECT_EQ(Get(kResult), 55u);  // only r21
  EXPECT_EQ(Seen(), (std::vector<std::string>{"9D1A0(7000," + Hex(Base() + 0x40) + ",2,3,9)",
                                              "9D460(" + Hex(Base() + 0x80) + ",0,4,7)",
                                              "94740(7100,7200,3)"}));
}

TEST_F(ObjectScriptCommands, ThreadWordsEntriesAndDrawOrder) {
  const uint32_t g = Scratch(112), t1 = Scratch(112), e0 = Scratch(16), e1 = Scratch(16);
  // Thread index 1 is looked up at g + 20. The entry pointers start at g + 52 and their count is
  // at g + 84; an entry's instance is at +4, and the instance keeps its entry record at +44.
  guest::Write32(g + 20, t1);
  WriteTable(g + 52, {e0, e1});
  guest::Write32(g + 84, 2);
  const uint32_t i0 = Scratch(64), i1 = Scratch(64);
  guest::Write32(e0 + 4, i0);
  guest::Write32(i0 + 44, 0xAAA0);
  guest::Write32(e1 + 4, i1);
  guest::Write32(i1 + 44, 0xBBB0);

  const Emitted word = img().Op(kFamily, 0xCF77C, Imm(g), Imm(0x1234));
  // Thread index, then word index: word 5 of thread 1 is byte offset 5 * 4 = 20.
  img().Word(1);
  img().Word(5);
  EXPECT_EQ(Run(word), word.end + 8);
  EXPECT_EQ(guest::Read32(t1 + 20), 0x1234u);

  const Emitted instance = img().Op(kFamily, 0xCF992, Imm(g), Imm(i1));
  img().Word(0);
  EXPECT_EQ(Run(instance), instance.end + 4);
  EXPECT_EQ(guest::Read32(e0 + 4), i1);
  EXPECT_EQ(guest::Read32(e0), 0u);

  const Emitted order = img().Op(kFamily, 0xCF6AB, Imm(g));
  // Only the low byte of each word counts: 0x114 becomes 14 and 0x2F0 becomes F0. Both calls name
  // BBB0 because the command before put i1 into entry 0 as well, so the order of the two runs
  // matters.
  img().Word(0x114);
  img().Word(0x2F0);
  EXPECT_EQ(Run(order), order.end + 8);
  EXPECT_EQ(Seen(),
            (std::vector<std::string>{"27710(BBB0,6DB70,14,F0)", "27710(BBB0,6DB70,14,F0)"}));
}

TEST_F(ObjectScriptCommands, ChainSetUpFromAStartNumber) {
  struct Case {
    int32_t start;
    std::vector<int> set_up;  // indexes into the set and its four items
  } cases[] = {{3, {3}}, {-5, {1, 2, 3, 4}}, {0, {0, 1, 2, 3, 4}}};
  // Start 3 sets up item 3 and leaves item 4 alone, -5 sets up the four items but not the set, and
  // 0 begins with the set itself. A new model set per case keeps the records of the last case from
  // counting.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.start);
    Calls().clear();
    const uint32_t set = ModelSet({0, 0, 0, 0, 0});
    const Emitted e = img().Op(kFamily, 0xCF57D, Imm(set), Imm(static_cast<uint32_t>(k.start)));
    // The first two words act on the flags: from 0, the pair 0x11 and 0x1 leaves 0x10. The last
    // two are handed to the node-list call as 7 and 8.
    for (uint32_t w : {0x11u, 0x1u, 7u, 8u}) img().Word(w);
    EXPECT_EQ(Run(e), e.end + 16);
    std::vector<int> done;
    for (int i = 0; i < 5; ++i) {
      if (guest::Read32(items_[i] + 44) != 0) done.push_back(i);
    }
    EXPECT_EQ(done, k.set_up);
    for (int i : k.set_up) {
      EXPECT_EQ(guest::Read32(items_[i]), 0x10u);
      EXPECT_EQ(guest::Read32(items_[i] + 44), 0x27E61u);
    }
    // The node-list step is the fourth call for an item, after the three that the shorter command
    // makes, so index 3 belongs to the first item set up.
    ASSERT_GE(Seen().size(), 4u);
    EXPECT_EQ(Seen()[0], "27E60(8000,1E,0)");
    EXPECT_EQ(Seen()[3], "6D520(" + Hex(items_[k.set_up[0]]) + ",7,8)");
  }
  // A taken item stops the walk; without the node-list step nothing more.
  Calls().clear();
  // Item 1 is free, item 2 is taken and item 3 is free again. Three calls are one item's worth,
  // which shows that item 3 is not reached behind the taken one.
  const uint32_t set = ModelSet({0, 0, model::kNotSelectable, 0});
  const Emitted e = img().Op(kFamily, 0xCF4BB, Imm(set), Imm(0xFFFFFFFF));
  img().Word(0);
  img().Word(0);
  EXPECT_EQ(Run(e), e.end + 8);
  EXPECT_EQ(Seen().size(), 3u);
}

// The entry stands for the item's scene tree: its object word is the root
// scene node the item holds, which the entry's draw walks.
TEST_F(ObjectScriptCommands, ChainSetUpGivesTheEntryTheItemsRootSceneNode) {
  constexpr uint32_t kRoot = 0x5A5A0;
  // This byte is passed as the second argument of the 27CF0 call, and the root word as the third.
  // The root is an arbitrary number here, since the fake records it without following it.
  guest::Write8(0x9C3B5B, 0x21);
  const uint32_t set = ModelSet({0, 0});
  guest::Write32(items_[1] + model::kInstanceRoot, kRoot);
  const Emitted e = img().Op(kFamily, 0xCF4BB, Imm(set), Imm(1));
  img().Word(0);
  img().Word(0);
  EXPECT_EQ(Run(e), e.end + 8);
  ASSERT_GE(Seen().size(), 2u);
  EXPECT_EQ(Seen()[1], "27CF0(27E61,21," + Hex(kRoot) + ")");
}

TEST_F(ObjectScriptCommands, ChainSetUpStopsWithoutAnEntryRecord) {
  // A failed record creation ends the walk at its first call and leaves the set's record word at
  // 0, yet the script still goes on past both trailing words.
  Answers()[0x27E60] = 0;
  const uint32_t set = ModelSet({0, 0, 0});
  const Emitted e = img().Op(kFamily, 0xCF4BB, Imm(set), Imm(0));
  img().Word(0x4);
  img().Word(0);
  EXPECT_EQ(Run(e), e.end + 8);
  EXPECT_EQ(Seen(), std::vector<std::string>{"27E60(8000,1E,0)"});
  EXPECT_EQ(guest::Read32(set + 44), 0u);
  EXPECT_EQ(ProcessLogCount("no entry record"), 1) << "logged once per process";
}

TEST_F(ObjectScriptCommands, PostAimsAtTheTargetAndBroadcasts) {
  const uint32_t target = Scratch(32);
  // The posted target is one more than this word, so 6 gives 7. An operand of 0 posts target 0
  // instead.
  guest::Write32(target + 20, 6);
  const Emitted limited = img().Op(kFamily, 0xCF9D1, Imm(target));
  img().Word(12);
  // The second word picks the send routine: 2 goes to 7BF70 as a further argument, while 0 selects
  // 7BF50, which takes just the message 0x800.
  img().Word(2);
  const Emitted all = img().Op(kFamily, 0xCF9D1, Imm(0));
  img().Word(1001);
  img().Word(0);
  EXPECT_EQ(Run(limited), limited.end + 8);
  EXPECT_EQ(guest::Read32(0x9BFB94), 7u);
  EXPECT_EQ(guest::Read32(0x9BFB98), 12u);
  EXPECT_EQ(Run(all), all.end + 8);
  EXPECT_EQ(guest::Read32(0x9BFB94), 0u);
  EXPECT_EQ(guest::Read32(0x9BFB98), 1001u);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"7BF70(800,2)", "7BF50(800)"}));
}

TEST_F(ObjectScriptCommands, EventFilterBranchesOnGlobalCodesAndMarkedValues) {
  const uint32_t marked = Scratch(300), plain = Scratch(300);
  // An event passes if its target equals the operand 7, its code is not above the limit (1000
  // passes, 1001 does not) and its value does not point to a block whose byte 296 is 2. A value of
  // 0 passes without such a block. A rejected event branches to the image offset in the trailing
  // word.
  guest::Write8(marked + 296, 2);
  guest::Write8(plain + 296, 1);
  const struct {
    uint32_t code, target, value;
    bool passes;
  } cases[] = {{5, 7, 0, true},     {5, 7, plain, true}, {5, 7, marked, false},
               {1001, 7, 0, false}, {5, 8, 0, false},    {1000, 7, 0, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    guest::Write32(0x9BFB98, k.code);
    guest::Write32(0x9BFB94, k.target);
    guest::Write32(0x9C03A0, k.value);
    const Emitted e = img().Op(kFamily, 0xCF70E, Imm(7));
    img().Word(0x300);
    EXPECT_EQ(Run(e), k.passes ? e.end + 4 : Base() + 0x300);
  }
}

TEST_F(ObjectScriptCommands, NamesSharedWordsAndRoutines) {
  // A four-letter name ends at e + 8.
  const Emitted load = img().Op(kFamily, 0xCF83D, Imm(3));
  img().String("ring");
  EXPECT_EQ(Run(load), load.end + 8);
  EXPECT_EQ(Get(kResult), 0x759B1u);
  EXPECT_EQ(Seen().back(), "759B0(" + Hex(load.end) + ",3)");

  // Shared words by selector; 7 selects none.
  guest::Write32(0x9BEC34, 0x51);
  // Selector 7 must leave the register alone. It is run before the real read, although emitted
  // after it, so that 0x99 is still there to be checked.
  Set(8, 0x99);
  const Emitted read = img().Op(kFamily, 0xCF923, R(8), Imm(1));
  const Emitted none = img().Op(kFamily, 0xCF923, R(8), Imm(7));
  const Emitted write = img().Op(kFamily, 0xCF8B4, Imm(0x77), Imm(2));
  EXPECT_EQ(Run(none), none.end);
  EXPECT_EQ(Get(8), 0x99u);
  EXPECT_EQ(Run(read), read.end);
  EXPECT_EQ(Get(8), 0x51u);
  EXPECT_EQ(Run(write), write.end);
  EXPECT_EQ(guest::Read32(0x9BEC3C), 0x77u);

  // Built-in routines through the image's table.
  Fake(0x13A100, 3);
  // The table holds four-byte pointers and the index sits in the high half of the trailing word: 5
  // << 16 selects the pointer at 0x9605F0 + 20. The routine's answer becomes the next instruction
  // address, which is why it is given the address behind the word.
  guest::Write32(0x9605F0 + 4 * 5, 0x13A100);
  Answers()[0x13A100] = 0x4321;
  const Emitted one = img().Op(kFamily, 0xCF217, Imm(0xB0));
  img().Word(5 << 16);
  EXPECT_EQ(Run(one), 0x4321u);
  EXPECT_EQ(guest::Read32(0x9C03A8), 0xB0u);
  EXPECT_EQ(Seen().back(), "13A100(" + Hex(bare_.env) + ",0," + Hex(one.end + 4) + ")");
  // Three parameters: the third is the operand of a second header after A and B.
  guest::Write32(0x9605F0 + 4 * 6, 0x13A100);
  const Emitted three = img().Op(kFamily, 0xCF2A4, Imm(0xA1), Imm(0xB1));
  // This header only carries the third operand, and the routine word follows it, so the
  // continuation address counts from header.end. Run alone, the same body returns 0.
  const Emitted header = img().Op(kFamily, 0xCFA8D, Imm(0xC1));
  img().Word(6 << 16);
  EXPECT_EQ(Run(three), 0x4321u);
  EXPECT_EQ(guest::Read32(0x9C03A8), 0xA1u);
  EXPECT_EQ(guest::Read32(0x9C03AC), 0xB1u);
  EXPECT_EQ(guest::Read32(0x9C03B0), 0xC1u);
  EXPECT_EQ(Seen().back(), "13A100(" + Hex(bare_.env) + ",0," + Hex(header.end + 4) + ")");
}

TEST_F(ObjectScriptCommands, EventPostingCallAndNamedInstance) {
  const Emitted post = img().Op(kFamily, 0xCF1D1, Imm(0x10), Imm(0x20));
  // One word carries two arguments: the low half 2 and the high half 3, passed in that order ahead
  // of the operands.
  img().Word(0x00030002);
  Answers()[0x8FFD0] = 0x1234;
  EXPECT_EQ(Run(post), 0x1234u);
  EXPECT_EQ(Seen().back(), "8FFD0(" + Hex(bare_.env) + ",2,3,10,20," + Hex(post.end + 4) + ")");

  const uint32_t sp = Sp();
  const Emitted named = img().Op(kFamily, 0xCF474, Imm(1), Imm(4));
  img().String("crate01");
  EXPECT_EQ(Run(named), named.end + 8);
  // The command takes one word off the script stack. Its second operand, 4, reaches the call as 5.
  EXPECT_EQ(Sp(), sp + 4);
  EXPECT_EQ(Seen().back(), "72920(" + Hex(named.end) + ",1,5)");
}

class Effects : public ObjectScriptCommands {
 protected:
  void SetUp() override {
    ObjectScriptCommands::SetUp();
    // The table must be written after the base set-up has made the image. Its seven slots serve
    // the kinds 1 to 7; 8 and 0 spawn nothing.
    WriteTable(0xCFB04, {0xCF3A6, 0xCF3C3, 0xCF3E0, 0xCF3FD, 0xCF41A, 0xCF437, 0xCF44A});
    actor_ = Scratch(640);
    guest::Write32(actor_ + 536, 8);
    guest::Write32(actor_ + 620, 80);
    guest::Write32(actor_ + 624, 160);
    guest::Write8(match_setup::kOptionsAFlags, 8);
  }
  // The five words are kind, effect and three amounts. The next instruction is expected 20 bytes
  // past the operand even when nothing is spawned.
  uint32_t Spawn(std::initializer_list<uint32_t> w) {
    const Emitted e = img().Op(kFamily, 0xCF30C, Imm(actor_));
    for (uint32_t x : w) img().Word(x);
    EXPECT_EQ(Run(e), e.end + 20);
    return e.end;
  }
  uint32_t actor_ = 0;
};

TEST_F(Effects, QuotientsAndSpawnerChoice) {
  // With 8 at actor + 536, an amount w arrives as w * 256 / 8: 2 gives 0x40, 1 gives 0x20 and 4
  // gives 0x80. An amount of -1 asks for a default, which is 80 / 8 = 0xA for the second and 4 for
  // the third.
  Spawn({3, 0x55, 2, 1, 0xFFFFFFFF});
  Spawn({1, 0x55, 0xFFFFFFFF, 0xFFFFFFFF, 4});
  Spawn({8, 0x55, 2, 1, 1});
  Spawn({0, 0x55, 2, 1, 1});
  EXPECT_EQ(Seen(), (std::vector<std::string>{"45A90(" + Hex(actor_) + ",55,40,20,4,0)",
                                              "458A0(" + Hex(actor_) + ",55,10,A,80,0)"}));
  // Effects off: nothing.
  Calls().clear();
  // 0xF7 has each bit set except the one SetUp turned on, so that single bit gates the effects.
  guest::Write8(match_setup::kOptionsAFlags, 0xF7);
  Spawn({1, 0, 0, 0, 0});
  EXPECT_TRUE(Seen().empty());
}

TEST_F(Effects, DivisionFaultsGiveZeroOrTheDividend) {
  guest::Write32(actor_ + 536, 0);
  // Both 2 * 256 / 0 and 80 / 0 come out as 0, and the two divisions leave one log line.
  Spawn({2, 1, 2, 0xFFFFFFFF, 0xFFFFFFFF});
  guest::Write32(actor_ + 536, 0xFFFFFFFF);
  // The lowest 32-bit integer divided by -1 does not fit in 32 bits, so the dividend itself is
  // expected back.
  guest::Write32(actor_ + 620, 0x80000000);
  Spawn({2, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF});
  EXPECT_EQ(Seen(), (std::vector<std::string>{"45DF0(" + Hex(actor_) + ",1,0,0,4,0)",
                                              "45DF0(" + Hex(actor_) + ",1,0,80000000,4,0)"}));
  EXPECT_EQ(ProcessLogCount("division by 0"), 1) << "logged once per process";
  EXPECT_EQ(ProcessLogCount("/ -1"), 1) << "logged once per process";
}

TEST_F(ObjectScriptCommands, BodiesWithoutACommandHoldTheThread) {
  const Emitted none = img().Op(kFamily, 0xCFA8D);
  EXPECT_EQ(Run(none), 0u);
  // Sub-op 27 names no command; like the header-only body it returns 0 and calls nothing on.
  EXPECT_EQ(ExecSubOp(sub_000CF1B0, none, 27), 0u);
}

TEST_F(ObjectScriptCommands, TheNameLoopEntryRestoresTheFamilysRegisters) {
  const uint32_t name = img().Cursor();
  img().String("lantern");
  img().Finish();
  const uint32_t esp = ctx().esp;
  guest::Push(ctx(), 0xFEED);  // the family's return address
  // Pushed from ecx down to edi, so edi is popped first and gets 0xF1 while ecx gets 0xF5. With
  // the return address that makes 24 bytes, and esp must end where it stood before the pushes.
  for (uint32_t r : {5u, 4u, 3u, 2u, 1u}) guest::Push(ctx(), 0xF0 + r);  // ecx .. edi
  ctx().esi = name;
  ctx().eax = guest::Read32(name);
  sub_000CF879(ctx(), kernel::g_base);  // jumped to, inside the family's frame
  EXPECT_EQ(ctx().eax, name + 8);
  EXPECT_EQ(ctx().esp, esp);
  EXPECT_EQ(ctx().edi, 0xF1u);
  EXPECT_EQ(ctx().ecx, 0xF5u);
}

}  // namespace
}  // namespace commands_test
