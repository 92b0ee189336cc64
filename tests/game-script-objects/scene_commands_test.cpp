// The effect bank, node-program, entry-record, light and binding families
// of script programs, with their services replaced by recording fakes.
#include <bit>

#include "game/model/model_instance.h"
#include "tests/game-script-objects/commands_fixture.h"

// Checks seven guest routines of the scene commands, mostly by emitting an instruction, running
// its family handler and comparing the next address, the script registers and the recorded calls.
// The services behind them are fakes that answer what Answers() holds, or their address plus one.
// NodePrograms adds an instance with four node states that the commands write directly. One
// routine, the handler lookup, is called by itself with its argument in eax.
GUEST_DECLARE(000CFB20);
GUEST_DECLARE(000CE4D0);
GUEST_DECLARE(000CBC50);
GUEST_DECLARE(000CBC00);
GUEST_DECLARE(000CB320);
GUEST_DECLARE(000CBA10);
GUEST_DECLARE(000CBB20);

FAKE(00075220, 2)
FAKE(0002B800, 5)
FAKE(0002B8F0, 0)
FAKE(0002A7F0, 0)
FAKE(0002B0B0, 1)
FAKE(000135D0, 0)
FAKE(00027E60, 3)
FAKE(00027F90, 2)
FAKE(00027710, 4)
FAKE(000279B0, 2)
FAKE(0006F2D0, 2)
FAKE(0006F240, 0)
FAKE(00019630, 2)
FAKE(000195B0, 4)
FAKE(00075960, 4)
FAKE(000ABB50, 1)
FAKE(000ABB60, 1)
FAKE(000ABB80, 1)
FAKE(000ABBA0, 3)
FAKE(000ABBC0, 3)
FAKE(000ABBF0, 3)
FAKE(000ABC10, 3)
FAKE(000ABF50, 1)
FAKE(000ABF10, 1)
FAKE(000AE5B0, 4)
FAKE(00072640, 3)
FAKE(0005A940, 1)
FAKE(0006D780, 2)
FAKE(0006D4B0, 1)
FAKE(0006D7D0, 0)
FAKE(0006D520, 3)
FAKE(0006D650, 2)

namespace commands_test {
namespace {

class SceneCommands : public CommandsTest {
 protected:
  // Byte 2 of an emitted instruction.
  static void Byte2(const Emitted& e, uint8_t v) { guest::Write8(e.ip + 2, v); }
};

// Effect banks.

TEST_F(SceneCommands, EffectBanksRegisterFromDataRecords) {
  constexpr uint32_t kF = 0xCFB20;
  const uint32_t data = Scratch(16), record = Scratch(12);
  guest::Write16(data + 2, 7);
  // Data address, size and a further word. The first command takes its bank number from the data,
  // here 7, and rounds the size 129 up to 0x100; the second takes the number 3 from its operand
  // and passes 0x81 as it is.
  WriteTable(record, {data, 129, 0x99});
  const Emitted rounded = img().Op(kF, 0xCFBEA, Imm(record));
  const Emitted direct = img().Op(kF, 0xCFBA6, Imm(3), Imm(record));
  const Emitted release = img().Op(kF, 0xCFC2D);
  EXPECT_EQ(Exec(sub_000CFB20, rounded), rounded.end);
  EXPECT_EQ(Exec(sub_000CFB20, direct), direct.end);
  EXPECT_EQ(Exec(sub_000CFB20, release), release.ip + 4);
  EXPECT_EQ(Seen(),
            (std::vector<std::string>{"2B800(7," + Hex(data) + ",100,99,0)",
                                      "2B800(3," + Hex(data) + ",81,99,0)", "2B8F0()", "2A7F0()"}));
}

TEST_F(SceneCommands, EffectFileNamesEndOnTheirTerminatorsWord) {
  constexpr uint32_t kF = 0xCFB20;
  const uint32_t file = Scratch(64);
  // On success the result is the word at offset 52 of the file the service returns, not the file's
  // address.
  guest::Write32(file + 52, 0xDA7A);
  Answers()[0x75220] = file;
  const struct {
    const char* name;
    // Name and terminator are padded to whole words: "abc" fills one word with its terminator,
    // while "abcd" needs a second one just for it.
    uint32_t words;
  } cases[] = {{"a", 1}, {"abc", 1}, {"abcd", 2}, {"abcdefg", 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const Emitted e = img().Op(kF, 0xCFB3F, Imm(2));
    img().String(k.name);
    EXPECT_EQ(Exec(sub_000CFB20, e), e.end + 4 * k.words);
    EXPECT_EQ(Get(kResult), 0xDA7Au);
    EXPECT_EQ(Seen().back(), "75220(" + Hex(e.end) + ",6)");
  }
  // With no file there is nothing to read the result from, and the compare register reports 0.
  Answers()[0x75220] = 0;
  const Emitted e = img().Op(kF, 0xCFB3F, Imm(2));
  img().String("x");
  Exec(sub_000CFB20, e);
  EXPECT_EQ(Get(kCompare), 0u);
}

TEST_F(SceneCommands, TheViewSnapshotClearsTheLiveViewsWords) {
  constexpr uint32_t kF = 0xCFB20;
  const uint32_t view = Scratch(140);
  // The view is 35 words, 140 bytes, each with a different value, so a word copied to the wrong
  // place would show.
  for (uint32_t k = 0; k < 35; ++k) guest::Write32(view + 4 * k, 0x100 + k);
  Answers()[0x135D0] = view;
  const Emitted snap = img().Op(kF, 0xCFC40);
  img().Word(1);
  const Emitted drop = img().Op(kF, 0xCFC40);
  img().Word(0);
  EXPECT_EQ(Exec(sub_000CFB20, snap), snap.ip + 8);
  ASSERT_EQ(Seen().size(), 2u);
  // The copy's address is known only from the recorded call: six characters, "2B0B0(", are skipped
  // and the hex number is read up to the bracket.
  const uint32_t copy = std::stoul(Seen()[1].substr(6), nullptr, 16);
  for (uint32_t k = 0; k < 35; ++k) {
    SCOPED_TRACE(k);
    // The copy matches the live view except for words 0, 1 and 33, which are cleared.
    EXPECT_EQ(guest::Read32(copy + 4 * k), (k == 0 || k == 1 || k == 33) ? 0 : 0x100 + k);
  }
  EXPECT_EQ(Exec(sub_000CFB20, drop), drop.ip + 8);
  EXPECT_EQ(Seen().back(), "2B0B0(0)");
  // Without a heap block the current view stays.
  Calls().clear();
  // Takes blocks of the view's size until the heap has none left. The command then makes no call
  // at all, not even the one that asks for the live view, and still moves on.
  while (CallCdecl(sub_00079FF0, {game::heap::kGameHeap, 140}) != 0) {
  }
  EXPECT_EQ(Exec(sub_000CFB20, snap), snap.ip + 8);
  EXPECT_TRUE(Seen().empty());
  EXPECT_EQ(ProcessLogCount("no heap block"), 1) << "logged once per process";
}

// Node programs.

class NodePrograms : public SceneCommands {
 protected:
  static constexpr uint32_t kF = 0xCE4D0;
  void SetUp() override {
    SceneCommands::SetUp();
    // The jump table of the option command has nine slots, the last two sharing one body.
    WriteTable(0xCEDE0,
               {0xCE732, 0xCE74B, 0xCE764, 0xCE77D, 0xCE79A, 0xCE7B7, 0xCE7D4, 0xCE7E4, 0xCE7E4});
    guest::WriteF32(0x13FC68, -1.0f);
    instance_ = Scratch(game::model::kInstanceHeaderSize);
    // Node states are 128 bytes apart, so node 2 of the four is at states_ + 256.
    states_ = Scratch(4 * 128);
    guest::Write32(instance_ + game::model::kInstanceNodePrograms, states_);
    guest::Write32(instance_ + game::model::kInstanceNodeCount, 4);
  }
  uint32_t Run(const Emitted& e) { return Exec(sub_000CE4D0, e); }
  uint32_t instance_ = 0, states_ = 0;
};

TEST_F(NodePrograms, KeyedListCountsRecordsBeforeTheEndKey) {
  const uint32_t list = Scratch(5 * 16);
  // The instruction carries list addresses relative to the image; the state must end up with the
  // absolute one.
  const uint32_t offset = list - image();
  struct Case {
    std::vector<float> keys;
    // A negative key ends the list and is not counted: 0, 1, 2, -5 gives 3, and a list that starts
    // with -2 gives 0. A NaN key ends it as well, so it cannot send the count past the list.
    uint32_t k;
  } cases[] = {{{-2.0f}, 0}, {{0, 1, 2, -5.0f}, 3}, {{std::bit_cast<float>(0x7FC00000u)}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    for (size_t i = 0; i < c.keys.size(); ++i) guest::WriteF32(list + 16 * i, c.keys[i]);
    guest::Write32(list + 4, 0xC0FFEE);
    const uint32_t s = states_ + 2 * 128;
    guest::Write32(s + 4, (1u << 27) | 1);
    // Filled with ones so that the halfwords expected to be 0 are seen to have been written.
    WriteTable(s + 92, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    const Emitted e = img().Op(kF, 0xCE9A0, Imm(instance_));
    // The low four bits, here 1, go to the halfword at 104, and bit 4 asks for state bit 24.
    Byte2(e, 0x11);
    img().Word(2);
    img().Word(offset);
    EXPECT_EQ(Run(e), e.end + 8);
    EXPECT_EQ(guest::Read32(s + 124), list);
    // Bit 27 is cleared, bits 19 and 24 are set, and the unrelated bit 0 survives.
    EXPECT_EQ(guest::Read32(s + 4), (1u << 24) | (1u << 19) | 1);
    EXPECT_EQ(guest::Read32(s + 36 + 4), 0xC0FFEEu);
    EXPECT_EQ(guest::Read16(s + 104), 1u);
    EXPECT_EQ(guest::Read16(s + 106), c.k);
    EXPECT_EQ(guest::Read16(s + 94), 0u);
    EXPECT_EQ(guest::Read16(s + 100), 0u);
  }
  // Bit 4 clear keeps bit 24 as it was.
  const uint32_t s = states_;
  guest::Write32(s + 4, 1u << 24);
  const Emitted e = img().Op(kF, 0xCE9A0, Imm(instance_));
  img().Word(0);
  img().Word(offset);
  Run(e);
  EXPECT_EQ(guest::Read32(s + 4), (1u << 24) | (1u << 19));
  EXPECT_EQ(guest::Read16(s + 104), 0u);
}

TEST_F(NodePrograms, OptionSelectorsBelowThreeResolveNothing) {
  const Emitted low = img().Op(kF, 0xCE6F1);
  Byte2(low, 1);
  img().Word(0xAAAA);  // the header is the state word, the mask follows
  const Emitted high = img().Op(kF, 0xCE6F1, Imm(instance_));
  Byte2(high, 3);
  img().Word(2);
  img().Word(0x80);
  const Emitted none = img().Op(kF, 0xCE6F1, Imm(instance_));
  Byte2(none, 9);
  EXPECT_EQ(Run(low), low.ip + 8);
  EXPECT_EQ(Run(high), high.end + 8);
  // Selector 9 matches no service, but the command's length is fixed: it skips two words past the
  // operand although none were emitted for it.
  EXPECT_EQ(Run(none), none.end + 8);
  EXPECT_EQ(Seen(),
            (std::vector<std::string>{"ABB60(AAAA)", "ABBA0(" + Hex(instance_) + ",2,80)"}));
}

TEST_F(NodePrograms, MarkChoiceReadsTwoBytesPastTheOperandsAndLinkSetFlags) {
  const Emitted run = img().Op(kF, 0xCEB09, Imm(instance_));
  // The choice is byte 2 of the following word: 1 here and 0 in the next instruction. That word is
  // only looked at, so both commands continue at end and not behind it.
  img().Word(0x00010000);
  const Emitted step = img().Op(kF, 0xCEB09, Imm(instance_));
  img().Word(0x00000001);
  const Emitted first = img().Op(kF, 0xCE61A, Imm(instance_));
  // Options 0x0F and 0x01 lead to the same flags, 94000. The two commands differ in the slot they
  // fill, instance + 260 or + 264, and turn 0x20 into an image address.
  Byte2(first, 0x0F);
  img().Word(0x20);
  const Emitted second = img().Op(kF, 0xCE684, Imm(instance_));
  Byte2(second, 0x01);
  img().Word(0x20);
  EXPECT_EQ(Run(run), run.end);
  EXPECT_EQ(Run(step), step.end);
  EXPECT_EQ(Run(first), first.end + 4);
  EXPECT_EQ(Run(second), second.end + 4);
  const std::string i = Hex(instance_), at = Hex(image() + 0x20);
  EXPECT_EQ(Seen(), (std::vector<std::string>{
                        "ABF50(" + i + ")", "ABF10(" + i + ")",
                        "AE5B0(" + i + "," + Hex(instance_ + 260) + "," + at + ",94000)",
                        "AE5B0(" + i + "," + Hex(instance_ + 264) + "," + at + ",94000)"}));
}

TEST_F(NodePrograms, DirectStateWritesSkipMissingStates) {
  const Emitted e = img().Op(kF, 0xCE7F1, Imm(instance_));
  img().Word(3);
  img().Word(0x44);
  EXPECT_EQ(Run(e), e.end + 8);
  const uint32_t s = states_ + 3 * 128;
  EXPECT_EQ(guest::Read32(s + 16), image() + 0x44);
  EXPECT_FLOAT_EQ(guest::ReadF32(s + 52), -1.0f);
  EXPECT_FLOAT_EQ(guest::ReadF32(s + 56), 30.0f);
  EXPECT_FLOAT_EQ(guest::ReadF32(s + 60), 1.0f);
  // Node 4 of four, then no states at all.
  const std::vector<uint8_t> before = [&] {
    std::vector<uint8_t> b(4 * 128);
    guest::ReadBytes(states_, b.data(), b.size());
    return b;
  }();
  const Emitted out = img().Op(kF, 0xCEAB7, Imm(instance_));
  // The low half is the node index. 4 is one past the last of four nodes, so the command skips its
  // word and writes no state.
  img().Word(0x00070004);
  EXPECT_EQ(Run(out), out.end + 4);
  guest::Write32(instance_ + game::model::kInstanceNodePrograms, 0);
  const Emitted none = img().Op(kF, 0xCE854, Imm(instance_), Imm(0x3F800000));
  img().Word(0);
  EXPECT_EQ(Run(none), none.end + 4);
  std::vector<uint8_t> after(4 * 128);
  guest::ReadBytes(states_, after.data(), after.size());
  EXPECT_EQ(after, before);
  EXPECT_EQ(ProcessLogCount("has no state"), 1) << "logged once per process";
}

TEST_F(NodePrograms, SubOpsWithoutACommandHoldTheThread) {
  const Emitted none = img().Op(kF, 0xCECF2);
  EXPECT_EQ(Run(none), 0u);
  EXPECT_EQ(ExecSubOp(sub_000CE4D0, none, 129), 0u);
}

// Entry records.

TEST_F(SceneCommands, RecordHandlersFollowTheRegistryOrder) {
  const uint32_t record = Scratch(56);
  // The record's kind at offset 6 is compared with four registered bytes. A kind that matches both
  // 58 and 59 gets the handler of 59, and one that matches both 5A and 5B gets that of 5B; without
  // a match the handler is 0.
  const struct {
    uint8_t b58, b59, b5a, b5b, kind;
    uint32_t handler;
  } cases[] = {{3, 3, 9, 9, 3, 0x6D810},
               {3, 4, 9, 9, 3, 0x6F320},
               {1, 2, 5, 5, 5, 0x6DB70},
               {1, 2, 5, 6, 5, 0x72700},
               {1, 2, 3, 4, 0, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.handler);
    guest::Write8(0x9C3B58, k.b58);
    guest::Write8(0x9C3B59, k.b59);
    guest::Write8(0x9C3B5A, k.b5a);
    guest::Write8(0x9C3B5B, k.b5b);
    guest::Write8(record + 6, k.kind);
    EXPECT_EQ(CallCdecl(sub_000CBC00, {}, {.eax = record}), k.handler);
  }
  // A link command passes the handler on.
  const Emitted link = img().Op(0xCBC50, 0xCBF87, Imm(record));
  // The low half 0x14 and the high half 0xF0 become separate arguments. The handler is 0 because
  // the registry bytes of the last case, which match nothing, are still in place.
  img().Word(0x00F00014);
  EXPECT_EQ(Exec(sub_000CBC50, link), link.end + 4);
  EXPECT_EQ(Seen().back(), "27710(" + Hex(record) + ",0,14,F0)");
}

TEST_F(SceneCommands, EntryRecordIdsPrioritiesAndTheSixtyFourBitField) {
  constexpr uint32_t kF = 0xCBC50;
  const uint32_t record = Scratch(56);
  const Emitted create = img().Op(kF, 0xCBC72, Imm(0xFFFFFFFF));
  img().Word(0x00F0001E);
  // Ids are cut to 16 bits: 0x1FFFF arrives as FFFF, just as the -1 given to the create command
  // does.
  const Emitted before = img().Op(kF, 0xCBCFA, Imm(0x1FFFF), Imm(record));
  const Emitted top = img().Op(kF, 0xCC0BD, Imm(record));
  // The priority byte is signed, so 0xFF reaches the call as FFFFFFFF.
  Byte2(top, 0xFF);
  const Emitted wide = img().Op(kF, 0xCC2AC, Imm(record));
  img().Word(1);
  img().Word(2);
  EXPECT_EQ(Exec(sub_000CBC50, create), create.end + 4);
  EXPECT_EQ(Get(kResult), 0x27E61u);
  EXPECT_EQ(Exec(sub_000CBC50, before), before.end);
  EXPECT_EQ(Exec(sub_000CBC50, top), top.end);
  EXPECT_EQ(Exec(sub_000CBC50, wide), wide.end + 8);
  // The words come high half first in the script and are stored low half first: 1 ends up at 36
  // and 2 at 32.
  EXPECT_EQ(guest::Read32(record + 32), 2u);
  EXPECT_EQ(guest::Read32(record + 36), 1u);
  EXPECT_EQ(Seen(),
            (std::vector<std::string>{"27E60(FFFF,1E,F0)", "27F90(FFFF," + Hex(record) + ")",
                                      "279B0(" + Hex(record) + ",FFFFFFFF)"}));
  EXPECT_EQ(ExecSubOp(sub_000CBC50, create, 27), 0u);
}

// Lights and resource items.

TEST_F(SceneCommands, LightNamesListsAndResults) {
  constexpr uint32_t kF = 0xCB320;
  const Emitted seven = img().Op(kF, 0xCB349, Imm(2));
  img().String("lantern");
  const Emitted eight = img().Op(kF, 0xCB349, Imm(2));
  img().String("lanterns");
  EXPECT_EQ(Exec(sub_000CB320, seven), seven.end + 8);
  // Eight letters plus terminator make nine bytes, padded to 12; seven letters fit in 8. The
  // operand 2 is passed on as 3.
  EXPECT_EQ(Exec(sub_000CB320, eight), eight.end + 12);
  EXPECT_EQ(Seen().back(), "6F2D0(" + Hex(eight.end) + ",3)");

  Answers()[0x72640] = 0;
  // The third argument comes from the script stack and arrives as 41. The stack position is noted
  // after the push, so the check sees exactly one word taken off.
  PushWord(0x40);
  const uint32_t sp = Sp();
  const Emitted list = img().Op(kF, 0xCB4AD, Imm(0x500), Imm(2));
  EXPECT_EQ(Exec(sub_000CB320, list), list.end);
  EXPECT_EQ(Sp(), sp + 4);
  EXPECT_EQ(Get(kResult), 0u);
  EXPECT_EQ(Seen().back(), "72640(500,2,41)");

  Answers()[0x6F240] = 3;
  // Operand 0 makes the command return the answer of 6F240; operand 1 passes itself to 5A940 and
  // leaves 0 in the compare register.
  const Emitted reset = img().Op(kF, 0xCB3EF, Imm(0));
  const Emitted keep = img().Op(kF, 0xCB3EF, Imm(1));
  Exec(sub_000CB320, reset);
  EXPECT_EQ(Get(kResult), 3u);
  Exec(sub_000CB320, keep);
  EXPECT_EQ(Get(kCompare), 0u);
  EXPECT_EQ(Seen().back(), "5A940(1)");

  const Emitted apply = img().Op(kF, 0xCB732, Imm(4), Imm(5));
  // The low half FFFF is widened with its sign to FFFFFFFF, while the high half arrives as 2.
  img().Word(0x0002FFFF);
  EXPECT_EQ(Exec(sub_000CB320, apply), apply.end + 4);
  EXPECT_EQ(Seen().back(), "75960(4,5,FFFFFFFF,2)");
}

TEST_F(SceneCommands, LightPlacementIsScaled) {
  constexpr uint32_t kF = 0xCB320;
  // The scale applied to both commands: the position 2, 4, 6 becomes 1, 2, 3 and the length 10
  // becomes 5, which is 40A00000 as a float. The word 9 is passed unscaled.
  guest::WriteF32(0x1419DC, 0.5f);
  const uint32_t object = Scratch(64);
  WriteFloats(object + 16, {2, 4, 6});
  const Emitted place = img().Op(kF, 0xCB68A, Imm(object));
  const Emitted set = img().Op(kF, 0xCB6E8, Imm(object));
  img().Word(std::bit_cast<uint32_t>(10.0f));
  img().Word(9);
  EXPECT_EQ(Exec(sub_000CB320, place), place.end);
  ASSERT_EQ(Seen().size(), 1u);
  const std::string prefix = "19630(" + Hex(object + 56) + ",";
  ASSERT_EQ(Seen()[0].substr(0, prefix.size()), prefix);
  // The position is passed by address, so the address is cut out of the recorded call and the
  // floats are read from guest memory.
  const uint32_t v = std::stoul(Seen()[0].substr(prefix.size()), nullptr, 16);
  EXPECT_FLOAT_EQ(guest::ReadF32(v), 1.0f);
  EXPECT_FLOAT_EQ(guest::ReadF32(v + 8), 3.0f);
  EXPECT_EQ(Exec(sub_000CB320, set), set.end + 8);
  EXPECT_EQ(Seen().back(), "195B0(" + Hex(object + 56) + ",40A00000,9,3)");
  EXPECT_EQ(ExecSubOp(sub_000CB320, place, 50), 0u);
}

// Binding and node walks.

TEST_F(SceneCommands, BindingAndNodeWalkResults) {
  // These two families are addressed by plain sub-op number, not by the address of a body.
  const Emitted unbind = img().Op(0xCBA10, 2, Imm(5));
  Set(kResult, 9);
  EXPECT_EQ(Exec(sub_000CBA10, unbind), unbind.end);
  // The service answers a nonzero value, but unbinding clears both registers instead of passing
  // the answer on.
  EXPECT_EQ(Get(kResult), 0u);
  EXPECT_EQ(Get(kCompare), 0u);
  EXPECT_EQ(Seen(), std::vector<std::string>{"5A940(5)"});

  PushWord(0x77);
  const uint32_t sp = Sp();
  const Emitted apply = img().Op(0xCBB20, 0, Imm(1), Imm(2));
  EXPECT_EQ(Exec(sub_000CBB20, apply), apply.end);
  EXPECT_EQ(Sp(), sp + 4);
  EXPECT_EQ(Get(kResult), 0x6D521u);
  // Markers for the forward command, which hands over its operands and must leave both registers
  // as they were, unlike the apply command that stores the service's answer.
  Set(kResult, 9);
  Set(kCompare, 8);
  const Emitted forward = img().Op(0xCBB20, 2, Imm(1), Imm(2));
  EXPECT_EQ(Exec(sub_000CBB20, forward), forward.end);
  EXPECT_EQ(Get(kResult), 9u);
  EXPECT_EQ(Get(kCompare), 8u);
  EXPECT_EQ(Seen().back(), "6D650(1,2)");
  EXPECT_EQ(ExecSubOp(sub_000CBB20, apply, 3), 0u);
}

}  // namespace
}  // namespace commands_test
