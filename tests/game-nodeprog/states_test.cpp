// The node-program states: allocation and release, start, the selector
// setters, the marks and the controller switch.
#include <array>
#include <cstring>

#include "runtime/cpu/guest_function.h"
#include "tests/game-nodeprog/nodeprog_fixture.h"

// Exercises the routines that create, release, start and edit the 128-byte state kept for each
// node of an instance. Allocation puts the array at offset 256 of the instance and clears the two
// set slots after it; the other state routines find a state by node index in that array, so
// allocation has to come first. Several tests compare byte snapshots from before and after a call,
// to show that nothing beside the intended field moved. Two tests first place a jump table in
// guest memory, through which the routine picks its case.
GUEST_DECLARE(000ABE30);
GUEST_DECLARE(000ABE90);
GUEST_DECLARE(000AC140);
GUEST_DECLARE(000AB9D0);
GUEST_DECLARE(000ABA40);
GUEST_DECLARE(000ABA80);
GUEST_DECLARE(000ABBA0);
GUEST_DECLARE(000ABBF0);
GUEST_DECLARE(000ABF10);
GUEST_DECLARE(000ABF50);
GUEST_DECLARE(000ABF6D);
GUEST_DECLARE(000ABFA0);
GUEST_DECLARE(000AC090);

namespace nodeprog_test {
namespace {

using Bytes = std::array<uint8_t, 128>;

class StateOps : public NodeProgTest {
 protected:
  Bytes Snapshot(uint32_t state) const {
    Bytes b;
    guest::ReadBytes(state, b.data(), b.size());
    return b;
  }
  // The offsets whose bytes differ between two snapshots.
  static std::vector<uint32_t> Changed(const Bytes& a, const Bytes& b) {
    std::vector<uint32_t> at;
    for (uint32_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) at.push_back(i);
    return at;
  }
};

TEST_F(StateOps, AllocationInitialisesEveryStateOnce) {
  MakeInstance(3);
  // Stale values, so the zeros expected below must have been written by the allocation.
  guest::Write32(instance_ + 260, 0x1234);
  guest::Write32(instance_ + 264, 0x5678);
  CallCdecl(sub_000ABE30, {instance_});
  const uint32_t states = States();
  ASSERT_NE(states, 0u);
  EXPECT_EQ(guest::Read32(instance_ + 260), 0u);
  EXPECT_EQ(guest::Read32(instance_ + 264), 0u);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t s = State(i);
    // The orientation starts along x; a zero vector would have no direction.
    EXPECT_EQ(F(s + 20), 1.0f);
    // -1 marks an empty link, since 0 would name the first shape of a set.
    for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(Short(s, 98 + 2 * k), -1);
    for (uint32_t at : {0u, 4u, 8u, 16u, 24u, 36u, 52u, 68u, 80u, 84u, 88u, 92u, 108u, 124u})
      EXPECT_EQ(guest::Read32(s + at), 0u) << at;
  }

  // A second allocation keeps the array and its contents; the set slots clear.
  guest::Write32(State(1) + 124, 77);
  guest::Write32(instance_ + 260, 0x1234);
  CallCdecl(sub_000ABE30, {instance_});
  EXPECT_EQ(States(), states);
  EXPECT_EQ(guest::Read32(State(1) + 124), 77u);
  EXPECT_EQ(guest::Read32(instance_ + 260), 0u);
}

TEST_F(StateOps, NoNodesOrNoMemoryLeavesTheInstanceWithoutStates) {
  MakeInstance(0);
  guest::Write32(instance_ + 260, 0x1234);
  guest::Write32(instance_ + 264, 0x5678);
  CallCdecl(sub_000ABE30, {instance_});
  for (uint32_t at : {256u, 260u, 264u}) EXPECT_EQ(guest::Read32(instance_ + at), 0u) << at;

  MakeInstance(1);
  // The count alone is raised, after a one-node instance exists, so the request is huge while the
  // instance itself stays small.
  guest::Write32(instance_ + 52, 0x100000);  // 128 MB of states: more than the heap holds
  CallCdecl(sub_000ABE30, {instance_});
  EXPECT_EQ(States(), 0u);
  EXPECT_NE(harness::LogText().find("no memory for"), std::string::npos);
}

TEST_F(StateOps, ReleaseFreesBothSetsAndTheArray) {
  MakeInstanceWithStates(2);
  // Made-up set addresses: the freeing of sets is recorded by the fixture, so the test can check
  // which sets were passed and in what order.
  guest::Write32(instance_ + 260, 0xA000);
  guest::Write32(instance_ + 264, 0xB000);
  CallCdecl(sub_000ABE90, {instance_});
  EXPECT_EQ(SetCalls().freed, (std::vector<uint32_t>{0xA000, 0xB000}));
  for (uint32_t at : {256u, 260u, 264u}) EXPECT_EQ(guest::Read32(instance_ + at), 0u) << at;
  // The heap block is free again: the same allocation gets it back.
  CallCdecl(sub_000ABE30, {instance_});
  EXPECT_NE(States(), 0u);

  // Without states the sets are left alone.
  MakeInstance(1);
  guest::Write32(instance_ + 260, 0xC000);
  CallCdecl(sub_000ABE90, {instance_});
  EXPECT_EQ(guest::Read32(instance_ + 260), 0xC000u);
  // Still the two from before: without an array no set is freed and the slot keeps its value.
  EXPECT_EQ(SetCalls().freed.size(), 2u);
}

TEST_F(StateOps, StartSetsTheOptionFlagsAndMarksTheNode) {
  MakeInstanceWithStates(3);
  guest::Write32(State(1) + 4, 0x100);  // a restarted state keeps its flags
  WriteFloats(State(1) + 36, {1, 2, 3, 4});
  const Bytes before = Snapshot(State(1));
  CallCdecl(sub_000AC140, {instance_, 1, 0xC0DE00, 0x11F});  // only the low byte counts
  // 0x100 was there before and stays. 0x9 is set even with options 0, as node 2 shows below; the
  // other four flags, and the 1 in the node's first word, come from the option bits in 0x1F.
  EXPECT_EQ(Flags(1), 0x100u | 0x9 | 0x20 | 0x4000 | 0x8000 | 0x2000000);
  EXPECT_EQ(guest::Read32(State(1) + 8), 0xC0DE00u);
  EXPECT_EQ(guest::Read32(Node(1)), 1u);
  EXPECT_EQ(guest::Read32(Node(0)), 0u);
  // Changes may fall in bytes 4 to 11, the flags and the word at 8; the vector at 36 must survive
  // a restart.
  for (uint32_t at : Changed(before, Snapshot(State(1)))) EXPECT_TRUE(at >= 4 && at < 12) << at;

  CallCdecl(sub_000AC140, {instance_, 2, 0x40, 0});
  EXPECT_EQ(Flags(2), 0x9u);
  EXPECT_EQ(guest::Read32(Node(2)), 0u);
  CallCdecl(sub_000AC140, {instance_, 3, 0x40, 0x1F});  // node = count: nothing
  // Nodes are 180 bytes apart, so this is the first word past the array, where a node 3 would have
  // been marked.
  EXPECT_EQ(guest::Read32(Node(2) + 180), 0u);
}

TEST_F(StateOps, SettersWriteTheFieldTheirSelectorNames) {
  MakeInstanceWithStates(1);
  // The word stores as the image's table orders them: 1 pc, 2 targetNode,
  // 3 description, 4 parentNode.
  WriteTable(0xABA28, {0xABA0A, 0xAB9FA, 0xABA12, 0xABA02});
  // Outside a few special selectors, a setter counts from a base offset: 124 + 4 x selector in the
  // first, 108 + 4 x selector in the second, 92 + 2 x selector in the third. So -29 gives 124 -
  // 116 = 8, while -32 gives -4, before the state, and nothing may be written. Special are 1 to 4
  // in the first, 4 in the second (84), and 8 and 9 in the third (88 and 90).
  struct Case {
    X86Function setter;
    int32_t selector;
    int32_t offset;  // -1: nothing written
    uint32_t width;
  } cases[] = {
      {sub_000AB9D0, 0, 124, 4},  {sub_000AB9D0, -29, 8, 4}, {sub_000AB9D0, -31, 0, 4},
      {sub_000AB9D0, -32, -1, 4}, {sub_000AB9D0, 5, -1, 4},  {sub_000AB9D0, 1, 8, 4},
      {sub_000AB9D0, 2, 16, 4},   {sub_000AB9D0, 3, 12, 4},  {sub_000AB9D0, 4, 80, 4},
      {sub_000ABA40, 4, 84, 4},   {sub_000ABA40, 3, 120, 4}, {sub_000ABA40, -27, 0, 4},
      {sub_000ABA40, -28, -1, 4}, {sub_000ABA40, 5, -1, 4},  {sub_000ABA80, 3, 98, 2},
      {sub_000ABA80, 7, 106, 2},  {sub_000ABA80, 0, 92, 2},  {sub_000ABA80, 8, 88, 2},
      {sub_000ABA80, 9, 90, 2},   {sub_000ABA80, 10, -1, 2}, {sub_000ABA80, -46, 0, 2},
      {sub_000ABA80, -47, -1, 2},
  };
  const uint32_t value = 0x41200001;  // not a float's conversion of itself
  for (const Case& c : cases) {
    // Zeroed for each case, so comparing with an empty Bytes finds just what this call wrote.
    guest::Fill(State(0), 0, 128);
    CallCdecl(c.setter, {instance_, 0, static_cast<uint32_t>(c.selector), value});
    const Bytes after = Snapshot(State(0));
    const std::vector<uint32_t> changed = Changed(Bytes{}, after);
    if (c.offset < 0) {
      EXPECT_TRUE(changed.empty()) << c.selector;
      continue;
    }
    // Starts at 0 so that a two-byte copy leaves the other half clear and can be compared with the
    // low 16 bits of value, 0x0001.
    uint32_t got = 0;
    std::memcpy(&got, after.data() + c.offset, c.width);
    EXPECT_EQ(got, c.width == 4 ? value : (value & 0xFFFF)) << c.selector << " at " << c.offset;
    // The subtraction is unsigned: a byte before the field wraps to a huge number and fails just
    // as one after it does.
    for (uint32_t at : changed) EXPECT_LT(at - c.offset, c.width) << c.selector;
  }
  // A node outside the array gets nothing.
  CallCdecl(sub_000AB9D0, {instance_, 1, 0, value});
  EXPECT_EQ(guest::Read32(State(1) + 124), 0u);
}

TEST_F(StateOps, FlagOperationsNeedStatesAndAValidNode) {
  MakeInstance(2);
  CallCdecl(sub_000ABBA0, {instance_, 0, 0x10});  // no array: nothing, no fault
  CallCdecl(sub_000ABE30, {instance_});
  // These two words are where a state 2 and a state -1 would keep their flags. They lie outside
  // the array, and must read the same after the two calls with bad indexes.
  const uint32_t after = guest::Read32(States() + 256 + 4);  // the heap's next block
  const uint32_t before = guest::Read32(States() - 128 + 4);
  CallCdecl(sub_000ABBA0, {instance_, 2, 0x10});
  // The index -1 must be refused as well; taken as signed it would reach 128 bytes before the
  // array.
  CallCdecl(sub_000ABBA0, {instance_, 0xFFFFFFFF, 0x10});
  EXPECT_EQ(guest::Read32(States() + 256 + 4), after);
  EXPECT_EQ(guest::Read32(States() - 128 + 4), before);
  EXPECT_EQ(Flags(0) | Flags(1), 0u);
  // This routine writes the state's first word, not the flags at 4.
  CallCdecl(sub_000ABBF0, {instance_, 1, 0x21});
  EXPECT_EQ(guest::Read32(State(1)), 0x21u);
}

TEST_F(StateOps, MarksTestEachRunningState) {
  MakeInstanceWithStates(5);
  const uint32_t flags[] = {0x4, 0x5, 0x4001, 0x1, 0x4005};
  for (uint32_t i = 0; i < 5; ++i) guest::Write32(State(i) + 4, flags[i]);
  CallCdecl(sub_000ABF50, {instance_});
  // 0x2000 is added where 0x1 is set together with 0x4 or 0x4000; a state with 0x4 or 0x1 alone
  // stays as it is.
  const uint32_t want50[] = {0x4, 0x2005, 0x6001, 0x1, 0x6005};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Flags(i), want50[i]) << i;
  CallCdecl(sub_000ABF10, {instance_});
  // Works on the flags the first call left. 0x2 is added where 0x1 and 0x4 are both set: 0x2005
  // becomes 0x2007, but 0x6001 lacks 0x4 and stays.
  const uint32_t want10[] = {0x4, 0x2007, 0x6001, 0x1, 0x6007};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Flags(i), want10[i]) << i;

  // The second entry goes on from the state in edx.
  for (uint32_t i = 0; i < 5; ++i) guest::Write32(State(i) + 4, 0x5);
  // ecx must point at the flags of the state whose index is in edx, with the instance in esi.
  // States 0 to 2 lie before that point and keep 0x5.
  CallCdecl(sub_000ABF6D, {}, {.ecx = State(3) + 4, .edx = 3, .esi = instance_});
  const uint32_t want6d[] = {0x5, 0x5, 0x5, 0x2005, 0x2005};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Flags(i), want6d[i]) << i;
}

TEST_F(StateOps, VectorWriterFollowsTheImageTable) {
  MakeInstanceWithStates(1);
  WriteTable(0xAC068, {0xABFDE, 0xABFF2, 0xAC006, 0xAC020, 0xAC03A, 0xAC04E, 0xAC065, 0xAC065,
                       0xAC065, 0xAC065});
  const uint32_t source = Data(16);
  WriteFloats(source, {0, 0, 0, 0});
  // An integer pattern in the fourth word shows that it is carried over bit for bit, while the
  // first two words are read as angles.
  guest::Write32(source + 12, 0xFEED);
  WriteFloats(source, {0, 0});
  CallCdecl(sub_000ABFA0, {instance_, 0, 2, source});  // direction from angles (0, 0)
  EXPECT_EQ(F(State(0) + 52), 1.0f);
  EXPECT_EQ(guest::Read32(State(0) + 64), 0xFEEDu);

  WriteFloats(source, {5, 6, 7, 8});
  CallCdecl(sub_000ABFA0, {instance_, 0, 1, source});
  EXPECT_EQ(F(State(0) + 36), 5.0f);
  EXPECT_EQ(F(State(0) + 48), 8.0f);
  // Selector 4 writes to the node's orientation, where selector 1 wrote to the state.
  CallCdecl(sub_000ABFA0, {instance_, 0, 4, source});
  EXPECT_EQ(F(Node(0) + 36), 5.0f);
  EXPECT_EQ(F(Node(0) + 48), 8.0f);

  const Bytes before = Snapshot(State(0));
  CallCdecl(sub_000ABFA0, {instance_, 0, 6, source});
  CallCdecl(sub_000ABFA0, {instance_, 0, 10, source});
  EXPECT_TRUE(Changed(before, Snapshot(State(0))).empty());
}

TEST_F(StateOps, ControllerSwitch) {
  MakeInstanceWithStates(2);
  const uint32_t parent = Data(160), controller = Data(32);
  // The controller is reached from the scene node through its parent at 12 and the parent's word
  // at 128; the switch works on the flags at 4.
  guest::Write32(Scene(1) + 12, parent);
  guest::Write32(parent + 128, controller);
  guest::Write32(controller + 4, 0x5);

  EXPECT_EQ(CallCdecl(sub_000AC090, {instance_, 2, 0x11}), 0u);   // node = count
  // 0x100 asks for the scene node's own controller; without it the parent's is used.
  EXPECT_EQ(CallCdecl(sub_000AC090, {instance_, 1, 0x111}), 0u);  // own scene node: none
  EXPECT_EQ(CallCdecl(sub_000AC090, {instance_, 1, 0x11}), 1u);   // the parent's, set
  // Bit 0x1 of the request sets 0x80000000 and its absence clears it; the 0x5 already there stays.
  EXPECT_EQ(guest::Read32(controller + 4), 0x80000005u);
  EXPECT_EQ(CallCdecl(sub_000AC090, {instance_, 1, 0x10}), 1u);  // cleared
  EXPECT_EQ(guest::Read32(controller + 4), 0x5u);

  // With 0x10000000 in its flags the controller is not switched: the result is 0, the word stays,
  // and the parent keeps its link to it.
  guest::Write32(controller + 4, 0x10000000);
  EXPECT_EQ(CallCdecl(sub_000AC090, {instance_, 1, 0x11}), 0u);
  EXPECT_EQ(CallCdecl(sub_000AC090, {instance_, 1, 0}), 0u);
  EXPECT_EQ(guest::Read32(controller + 4), 0x10000000u);
  EXPECT_EQ(guest::Read32(parent + 128), controller);
}

}  // namespace
}  // namespace nodeprog_test
