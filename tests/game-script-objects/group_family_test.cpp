// The object scripts' group commands on real groups: creation from a thread
// of another group, attach, running a task once and copying words into a
// thread of a group. The drawing-order link is a recording fake.
#include "tests/game-script-objects/objects_fixture.h"

namespace {
// One row of four arguments for each call of the fake below. It stands at file scope because the
// fake is a plain C function without access to the fixture; SetUp clears it so that no rows pass
// from one test to the next.
std::vector<std::vector<uint32_t>> g_links;
}  // namespace

extern "C" void sub_00027710(X86Context& c, uint8_t*) {
  g_links.push_back({guest::Arg(c, 0), guest::Arg(c, 1), guest::Arg(c, 2), guest::Arg(c, 3)});
  guest::Return(c);
}

namespace objects_test {
namespace {

using floatcmds_test::Slot;
// The values are the sub-op bytes placed in the instructions, numbered from 0 by position, so the
// order must match the command table. Sub-op 5 is the first one past it.
enum Sub : uint8_t { kCreate, kCreateEmpty, kAttach, kRunOnce, kCopy };

class GroupFamily : public ObjectsTest {
 protected:
  // The maker's copied word and id get distinct nonzero values, so a new group that received them
  // can be told from one whose fields were merely cleared.
  void SetUp() override {
    ObjectsTest::SetUp();
    g_links.clear();
    const uint32_t idle = Code();
    Program p(idle);
    Instr(p, kYield);
    maker_ = Group(idle, 2);
    guest::Write32(maker_ + group::kCopied, 0x88);
    guest::Write32(maker_ + group::kId, 5);
    t_ = Thread(maker_, 0);
    code_ = Code(512);
  }
  // Returns the command's answer: the address of the next instruction, or 0 when the thread is to
  // stay where it is.
  uint32_t Run(uint32_t ip) { return CallCdecl(sub_0009D5E0, {maker_, t_, ip}); }
  // Guest address of word k of the maker's thread 0, so Slot(3) is t_ + 12. Inside the tests this
  // member hides the operand builder of the same name, which is why operands are written with
  // their namespace.
  uint32_t Slot(uint32_t k) const { return t_ + 4 * k; }
  uint32_t maker_ = 0, t_ = 0, code_ = 0;
};

TEST_F(GroupFamily, CreateStartsAtItsOffsetAndAnswersTheMakersEvents) {
  const uint32_t set = ModelSet(2);
  guest::Write32(Slot(3), set);
  Program p(code_);
  const uint32_t ip = p.One(kGroupOp, kCreate, floatcmds_test::Slot(3));
  const uint32_t e = p.Here();
  // The first word is the start offset, the second the threads wanted besides thread 0, the third
  // the number of instances to take: 1 gives a thread count of 2, and 2 gives two links.
  for (uint32_t w : {0x40u, 1u, 2u, 9u}) p.Word(w);
  ASSERT_EQ(Run(ip), e + 16);
  const uint32_t g = guest::Read32(t_ + thread::kResult);
  ASSERT_NE(g, 0u);
  EXPECT_EQ(guest::Read32(t_ + thread::kRegister23), g);
  // The offset counts from the first word after the operand, not from the start of the
  // instruction.
  EXPECT_EQ(guest::Read32(Thread(g, 0) + thread::kPc), e + 0x40);
  EXPECT_EQ(guest::Read32(g + group::kThreadCount), 2u);
  EXPECT_EQ(guest::Read32(g + group::kCopied), 0x88u);
  EXPECT_EQ(guest::Read32(g + group::kId), 5u);
  const std::vector<uint32_t> m = Members(set);
  // One link call for each instance taken, in the order of the set's chain, passing the word at
  // +44 of the instance.
  EXPECT_EQ(g_links,
            (std::vector<std::vector<uint32_t>>{{guest::Read32(m[0] + 44), 0x6DB70, 20, 240},
                                                {guest::Read32(m[1] + 44), 0x6DB70, 20, 240}}));
  // An event aimed at the maker restarts the new group's waiters too.
  const uint32_t waiter = Thread(g, 1);
  WriteTable(waiter + thread::kEventRestart, {0x1230, 0});
  guest::Write32(waiter + thread::kWait, 0xFFFFFFFF);
  guest::Write32(waiter + thread::kEventCode, 12);
  // Target 5 is the maker's id, which the new group copied, and code 12 is what the waiter waits
  // for. Both match, so the message moves the waiter to its restart address 0x1230.
  guest::Write32(kEventTarget, 5);
  guest::Write32(kEventCode, 12);
  Message(g, 0x800);
  EXPECT_EQ(guest::Read32(waiter + thread::kPc), 0x1230u);
}

// The set has one instance and two are asked for. The result words start at 0x77, so the zeros
// must come from the command, which still steps over its four words.
TEST_F(GroupFamily, AFailedCreateLeavesZerosAndGoesOn) {
  guest::Write32(Slot(3), ModelSet(1));
  WriteTable(t_ + thread::kResult, {0x77, 0x77});
  Program p(code_);
  const uint32_t ip = p.One(kGroupOp, kCreate, floatcmds_test::Slot(3));
  const uint32_t e = p.Here();
  for (uint32_t w : {0x40u, 0u, 2u, 9u}) p.Word(w);
  EXPECT_EQ(Run(ip), e + 16);
  EXPECT_EQ(guest::Read32(t_ + thread::kResult), 0u);
  EXPECT_EQ(guest::Read32(t_ + thread::kRegister23), 0u);
  EXPECT_TRUE(g_links.empty());
}

TEST_F(GroupFamily, EmptyCreateAttachAndRunOnce) {
  Program p(code_);
  const uint32_t create = p.Bare(kGroupOp, kCreateEmpty);
  for (uint32_t w : {0x100u, 0u, 2u, 9u}) p.Word(w);
  ASSERT_EQ(Run(create), create + 20);
  const uint32_t g = guest::Read32(t_ + thread::kResult);
  ASSERT_NE(g, 0u);
  // Without an operand the words start 4 bytes after the instruction, so the offset 0x100 leads to
  // create + 0x104, and the next instruction is at create + 20.
  EXPECT_EQ(guest::Read32(Thread(g, 0) + thread::kPc), create + 4 + 0x100);
  EXPECT_EQ(guest::Read32(g + group::kEntryCount), 2u);
  EXPECT_EQ(guest::Read32(g + group::kId), 5u);

  const uint32_t set = ModelSet(1);
  guest::Write32(Slot(1), g);
  guest::Write32(Slot(2), set);
  const uint32_t attach =
      p.Pair(kGroupOp, kAttach, floatcmds_test::Slot(1), floatcmds_test::Slot(2));
  const uint32_t e = p.Here();
  // The word is the index of the entry to fill, here the second of the two empty ones.
  p.Word(1);
  EXPECT_EQ(Run(attach), e + 4);
  EXPECT_EQ(guest::Read32(t_ + thread::kResult), 1u);
  EXPECT_EQ(guest::Read32(EntryAt(g, 1) + entry::kInstance), Members(set)[0]);

  // Run the new group's task once: its thread 0 starts.
  Program q(create + 4 + 0x100);
  // The yield goes exactly where thread 0 was told to start, past the instructions that p writes
  // into the same code block.
  Instr(q, kYield);
  const uint32_t once = p.One(kGroupOp, kRunOnce, floatcmds_test::Slot(1));
  Notes().clear();
  EXPECT_EQ(Run(once), once + 4);
  EXPECT_EQ(Notes(), (std::vector<Note>{{Thread(g, 0), create + 4 + 0x100}}));

  // The set is exhausted now: the group goes and the result is 0.
  const uint32_t again =
      p.Pair(kGroupOp, kAttach, floatcmds_test::Slot(1), floatcmds_test::Slot(2));
  p.Word(0);
  // Entry 0 is still empty, but the set's only instance sits in entry 1, so it is the set that
  // makes this attach fail.
  Run(again);
  EXPECT_EQ(guest::Read32(t_ + thread::kResult), 0u);
  EXPECT_FALSE(Alive(g));
}

TEST_F(GroupFamily, CopyWritesAscendingIntoAThreadOfTheGroup) {
  const uint32_t other = Thread(maker_, 1);
  for (uint32_t k = 0; k < 8; ++k) guest::Write32(Slot(8 + k), 0x800 + k);
  guest::Write32(Slot(1), maker_);
  Program p(code_);
  // Emits and runs one copy. Slot 1 holds the destination group, while the other operand is itself
  // the first source word, not a pointer to it.
  auto copy = [&](uint32_t source_slot, uint32_t w) {
    const uint32_t ip = p.Pair(kGroupOp, kCopy, floatcmds_test::Slot(1),
                               floatcmds_test::Slot(static_cast<uint8_t>(source_slot)));
    const uint32_t e = p.Here();
    p.Word(w);
    EXPECT_EQ(Run(ip), e + 4);
  };
  // The word packs the thread in its low byte, then the first destination slot, then the count:
  // 0x020501 writes 2 words to thread 1 from slot 5, at +20 and +24. The words on either side must
  // stay 0.
  copy(8, 0x020501);
  EXPECT_EQ(guest::Read32(other + 20), 0x800u);
  EXPECT_EQ(guest::Read32(other + 24), 0x801u);
  EXPECT_EQ(guest::Read32(other + 16), 0u);
  EXPECT_EQ(guest::Read32(other + 28), 0u);
  copy(8, 0x000701);  // count 0
  EXPECT_EQ(guest::Read32(other + 28), 0u);
  // Into its own thread, one slot above the source: the first word repeats.
  copy(8, 0x030900);
  // Each word is read after the previous one was written: slot 9 receives 0x800, and slots 10 and
  // 11 then pick up that same value. A copy through a buffer would give 0x800, 0x801, 0x802.
  EXPECT_EQ(guest::Read32(Slot(9)), 0x800u);
  EXPECT_EQ(guest::Read32(Slot(10)), 0x800u);
  EXPECT_EQ(guest::Read32(Slot(11)), 0x800u);
  EXPECT_EQ(guest::Read32(Slot(12)), 0x804u);
}

TEST_F(GroupFamily, SubOpsPastTheTableHoldTheThread) {
  Program p(code_);
  const uint32_t ip = p.Bare(kGroupOp, 5);
  EXPECT_EQ(Run(ip), 0u);
}

}  // namespace
}  // namespace objects_test
