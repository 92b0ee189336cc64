// The user-interface commands, with the front end's workers, the resource
// loads, the texture registry and the text-list print recorded: one table of
// command → worker, the bodies that work on their own, the selector tables
// and the exit.
#include <gmock/gmock.h>

#include <cstring>

#include "tests/game-script-screens/screens_fixture.h"

// Runs single emitted user-interface commands through the family's entry routine and looks at what
// they leave behind: the next command address, the registers, the stack, guest memory and the
// recorded calls. The routines beneath the family are replaced by recorders with fixed answers, so
// a test can tell both which routine a command reached and where its answer went. The fixture
// first writes the lookup tables that the selector commands read. Registers, stack and recorded
// calls carry over from one command to the next within a test, so the loops reset what they are
// about to compare.
GUEST_DECLARE(000D1C10);
GUEST_DECLARE(000D1C8A);

// The arguments are the routine's address, the number of stack words to record and the answer.
// Workers of the adapter table answer the low half of their address, so 0x85590 answers 0x5590 and
// a swapped worker shows in the result too. The exception is 0x5A940, which answers 0 and records
// no words.
RECORDING(00085590, 2, 0x5590)
RECORDING(00085660, 2, 0x5660)
RECORDING(000856A0, 2, 0x56A0)
RECORDING(000883B0, 2, 0x83B0)
RECORDING(000832C0, 2, 0x32C0)
RECORDING(00083370, 2, 0x3370)
RECORDING(000687D0, 3, 0x87D0)
RECORDING(0005F730, 3, 0xF730)
RECORDING(0005A940, 0, 0)
RECORDING(0007D660, 2, 0xD660)
RECORDING(0007D680, 2, 0xD680)
RECORDING(0004FBF0, 1, 0xFBF0)
RECORDING(0004FCA0, 2, 0xFCA0)
RECORDING(0004FC50, 2, 0xFC50)
RECORDING(000846E0, 2, 0x46E0)
RECORDING(000759B0, 2, 0)
RECORDING(000B2EA0, 2, 0)
RECORDING(00075ED0, 7, 0)
RECORDING(00078350, 1, 0)
RECORDING(00077BF0, 2, 0xBA4C)
RECORDING(00077DE0, 1, 0)
RECORDING(00049990, 1, 0x9990)
RECORDING(00049BC0, 1, 0x9BC0)
RECORDING(00049320, 1, 0x9320)
RECORDING(00069220, 3, 0x9220)
RECORDING(00047BD0, 2, 0x7BD0)
RECORDING(00047EC0, 2, 0x7EC0)
RECORDING(00047080, 2, 0x7080)
RECORDING(00049FD0, 1, 0x9FD0)
RECORDING(00049CB0, 2, 0x9CB0)
RECORDING(00088C60, 2, 0x8C60)
RECORDING(00087750, 2, 0x7750)
RECORDING(000880C0, 2, 0x80C0)
RECORDING(00087250, 2, 0x7250)
RECORDING(000872D0, 2, 0x72D0)

namespace {
// Answer of the stubbed routine 0x5C420. It is a global and outlives the test object, so SetUp
// puts it back to 0.
uint32_t g_value_word = 0;
}
extern "C" void sub_0005C420(X86Context& ctx, uint8_t*) {
  ctx.eax = g_value_word;
  guest::Return(ctx);
}

namespace screens_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr uint32_t kFamily = 0xD1C10;
constexpr uint32_t kFlag = 0x9BEC8C;

class UiCommands : public ScreenTest {
 protected:
  UiCommands() { family_ = kFamily; }
  void SetUp() override {
    ScreenTest::SetUp();
    // The selector tables, in the order of the field bodies; selectors past
    // the bodies lead to the ones that store nothing.
    const uint32_t fields[] = {0xD1EAD, 0xD1EC3, 0xD1ED9, 0xD1EEF, 0xD1F05, 0xD1F1B, 0xD1F31,
                               0xD1F47, 0xD1F60, 0xD1F79, 0xD1F92, 0xD1FA8, 0xD1FBE, 0xD31DB,
                               0xD1FD4, 0xD1FEA, 0xD2000, 0xD2016, 0xD202F, 0xD2048, 0xD2061};
    // The lookup has two steps: a byte table turns the selector into an index, and the index picks
    // a body address here. Selector 20 gives index 20 and body 0xD2061; selectors 21 to 34 give
    // index 13, body 0xD31DB, which stores nothing.
    for (uint32_t i = 0; i < 21; ++i) guest::Write32(0xD331C + 4 * i, fields[i]);
    for (uint32_t s = 0; s < 35; ++s) guest::Write8(0xD3370 + s, s < 21 ? s : 13);
    const uint32_t addresses[] = {0xD20B4, 0xD20CE, 0xD20E8, 0xD2102, 0xD211C, 0xD2136, 0xD2150,
                                  0xD216A, 0xD2184, 0xD219E, 0xD21B8, 0xD21D2, 0xD21EC, 0xD2206,
                                  0xD2223, 0xD2240, 0xD225D, 0xD227A, 0xD2297, 0xD22B4, 0xD22D1,
                                  0xD22EE, 0xD230B, 0xD2328, 0xD2345, 0xD2362, 0xD237F, 0xD239C,
                                  0xD23B9, 0xD23D6, 0xD23F3, 0xD2410, 0xD242D, 0xD244A, 0xD2458};
    for (uint32_t i = 0; i < 35; ++i) guest::Write32(0xD3394 + 4 * i, addresses[i]);
    // The same scheme with 35 addresses and 52 selectors: 35 to 51 all share index 34, body
    // 0xD2458, which stores nothing.
    for (uint32_t s = 0; s < 52; ++s) guest::Write8(0xD3420 + s, s < 35 ? s : 34);
    g_value_word = 0;
  }
  // Returns the address of the command to run next; 0 means the thread does not go on.
  uint32_t Go(const Emitted& e) { return Run(sub_000D1C10, e); }
};

struct Row {
  uint32_t body;
  bool a;  // operand A decoded and passed
  uint32_t worker;
  // With result set, the worker's answer must land in both the result and the compare register.
  // With pop set, the worker gets the stack top as a third argument and the command removes it.
  bool result, pop;
};

// Each row is run with the same operands, 0xAAAA and 0xBBBB, and must make exactly one call. A new
// adapter needs a row here and a recorder above whose answer is the low half of its address.
TEST_F(UiCommands, AdaptersHandTheirOperandsToOneWorker) {
  const Row rows[] = {
      {0xD259A, false, 0x49990, false, false}, {0xD25CA, false, 0x49BC0, false, false},
      {0xD25FA, false, 0x49320, false, false}, {0xD262A, true, 0x85590, true, false},
      {0xD266C, true, 0x85660, true, false},   {0xD26AE, true, 0x856A0, true, false},
      {0xD26F0, true, 0x883B0, true, false},   {0xD2732, true, 0x88C60, true, false},
      {0xD2774, true, 0x87750, true, false},   {0xD27B6, true, 0x880C0, true, false},
      {0xD27F8, true, 0x832C0, true, false},   {0xD283A, true, 0x83370, true, false},
      {0xD287C, true, 0x69220, true, true},    {0xD28CD, true, 0x687D0, true, true},
      {0xD2904, true, 0x5F730, true, true},    {0xD293E, true, 0x5A940, true, true},
      {0xD2978, true, 0x7D660, true, false},   {0xD29BA, true, 0x7D680, true, false},
      {0xD29FC, true, 0x5A940, true, false},   {0xD2A3E, true, 0x5A940, true, false},
      {0xD2B46, true, 0x5A940, true, false},   {0xD2C00, true, 0x5A940, true, false},
      {0xD2C42, true, 0x5A940, true, false},   {0xD2D54, true, 0x5A940, true, false},
      {0xD2A80, true, 0x47BD0, true, false},   {0xD2AC2, true, 0x47EC0, true, false},
      {0xD2B04, true, 0x47080, true, false},   {0xD2B88, false, 0x4FBF0, true, false},
      {0xD2BBE, true, 0x4FCA0, true, false},   {0xD2C84, true, 0x4FC50, true, false},
      {0xD2CC6, true, 0x87250, true, false},   {0xD2D12, true, 0x872D0, true, false},
      {0xD2D96, true, 0x846E0, true, false},   {0xD2FC2, false, 0x49FD0, false, false},
  };
  for (const Row& r : rows) {
    const Emitted e = r.a ? OpAB(r.body, 0xAAAA, 0xBBBB) : OpB(r.body, 0xBBBB);
    // Pushed for every row, so that a row without pop proves it leaves the stack alone.
    PushWord(0x7777);
    const uint32_t sp = Sp();
    // A marker the workers do not answer: rows without a result must keep it, and rows served by
    // 0x5A940 must replace it with 0.
    Set(kResult, 0x5A5A);
    Set(kCompare, 0x5A5A);
    Calls().clear();
    EXPECT_EQ(Go(e), e.end) << std::hex << r.body;
    ASSERT_EQ(Calls().size(), 1u) << std::hex << r.body;
    EXPECT_EQ(Calls()[0].routine, r.worker) << std::hex << r.body;
    std::vector<uint32_t> args =
        r.a ? std::vector<uint32_t>{0xAAAA, 0xBBBB} : std::vector<uint32_t>{0xBBBB};
    if (r.pop) args.push_back(0x7777);
    // This worker's recorder keeps no words, so there is nothing to compare; the call itself and
    // the answer are still checked.
    if (r.worker != 0x5A940) {
      EXPECT_EQ(Calls()[0].args, args) << std::hex << r.body;
    }
    const uint32_t answer = r.worker == 0x5A940 ? 0 : r.worker & 0xFFFF;
    EXPECT_EQ(Get(kResult), r.result ? answer : 0x5A5Au) << std::hex << r.body;
    EXPECT_EQ(Get(kCompare), r.result ? answer : 0x5A5Au) << std::hex << r.body;
    EXPECT_EQ(Sp(), r.pop ? sp + 4 : sp) << std::hex << r.body;
    // Drops the pushed word where the command did not, so each row starts at the same stack depth.
    Set(kStack, r.pop ? Sp() : Sp() + 4);
  }
}

// The two workers answer 0x7250 and 0x46E0, so the flag values 1 and 0 cannot be copies of an
// answer. Starting from 7 shows that the first command really writes.
TEST_F(UiCommands, TheSubScreenFlagFollowsTheWorkerWhateverItAnswers) {
  guest::Write32(kFlag, 7);
  Go(OpAB(0xD2CC6, 1, 2));
  EXPECT_EQ(guest::Read32(kFlag), 1u);
  Go(OpAB(0xD2D96, 1, 2));
  EXPECT_EQ(guest::Read32(kFlag), 0u);
}

TEST_F(UiCommands, DecodingOnlyAdvancesAndTheExitHoldsTheThread) {
  // These two bodies call no recorded routine, yet they must still decode operand B: its immediate
  // takes an extra word, and stopping at ip + 4 would run that word as a command.
  for (uint32_t body : {0xD2E17u, 0xD2E6Eu}) {
    const Emitted e = img().Op(kFamily, body, Imm(0x12345678));
    EXPECT_EQ(Go(e), e.end);
    EXPECT_GT(e.end, e.ip + 4) << "past B's word";
  }
  // Sub-op 40 is routed to the exit body and 100 gets no route here; both must answer 0.
  tables().Route(kFamily, 40, 0xD31DE);
  const uint32_t op = tables().Op(kFamily);
  for (uint8_t sub_op : {uint8_t{40}, uint8_t{100}}) {
    const uint32_t ip = img().Raw(op, sub_op);
    EXPECT_EQ(RunAt(sub_000D1C10, ip), 0u) << int{sub_op};
  }
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(ProcessLogCount("user-interface commands (000D1C10) have no sub-op 40"), 1)
      << "logged once per process";
}

TEST_F(UiCommands, AResourceNamedInlineIsRegisteredEvenWhenItDidNotLoad) {
  Set(kCompare, 9);
  // Names are padded to whole words, counting the terminating zero: the empty name takes one word,
  // while LOGO needs five bytes and so takes two. The command must step over exactly that many to
  // reach the next one.
  for (const auto& [name, words] : {std::pair<std::string, uint32_t>{"", 1}, {"LOGO", 2}}) {
    Calls().clear();
    const Emitted e = OpAB(0xD1C3A, 8, 0x1FFF5);
    const uint32_t at = img().String(name);
    EXPECT_EQ(Go(e), e.end + 4 * words) << name;
    EXPECT_EQ(at, e.end);
    // The load answers 0 and that 0 is registered all the same. The id is the low half of operand
    // B, sign-extended: 0x1FFF5 becomes 0xFFF5, which is -11 or 0xFFFFFFF5. The compare register
    // keeps its 9, unlike in the adapters.
    EXPECT_THAT(Calls(), ElementsAre(Seen{0x759B0, {e.end, 8}}, Seen{0xB2EA0, {0, 0xFFFFFFF5}}));
    EXPECT_EQ(Get(kResult), 0u);
    EXPECT_EQ(Get(kCompare), 9u);
  }
  // The name-skipping loop's second entry: esi at a word without a zero byte.
  const uint32_t text = image() + 0x3000;
  // The first word, ABCD, holds no zero byte and the second, EFG plus the terminator, does, so the
  // loop ends just past the second word, at text + 8.
  WriteString(text, "ABCDEFG");
  EXPECT_EQ(CallCdecl(sub_000D1C8A, {0, 0, 0}, {.esi = text}), text + 8);
}

TEST_F(UiCommands, TwoDigitCountersTakeTheStackTopAndShowOnlyWithoutAValueWord) {
  // Two records, one for each digit. Bytes 232 to 234 are read back, with the digit in the middle
  // one; the 0xEE filling shows which bytes a command left untouched.
  constexpr uint32_t tens = 0x9BF000, units = 0x9BF100;
  WriteFloats(0x14A35C, {0.5f});  // seconds to the shown unit
  WriteFloats(0x14A358, {0.1f});
  WriteFloats(0x140DA4, {0.1f});
  WriteFloats(0x140EB8, {1.0f});
  const auto digit = [](uint32_t record) {
    return std::vector<uint32_t>{guest::Read8(record + 232), guest::Read8(record + 233),
                                 guest::Read8(record + 234)};
  };
  struct Case {
    uint32_t body, t, selector;
    std::vector<uint32_t> tens, units;
  };
  // For 754 seconds, 754 / 60 is 12, giving digits 1 and 2; the remaining 34 seconds times 0.5
  // make 17, giving 1 and 7. The other two bodies leave byte 232 alone and set byte 234 from an
  // inline selector: 0 gives 1, 1 gives 2, and 7 leaves the low byte of operand A's address there.
  const std::vector<Case> cases = {
      {0xD1CC6, 754, 0, {8, 1, 0}, {8, 2, 0}},        // 12 minutes
      {0xD1D54, 754, 0, {8, 1, 0}, {8, 7, 0}},        // 34 s × 0.5
      {0xD2465, 345, 0, {0xEE, 3, 1}, {0xEE, 4, 1}},  // 34.5
      {0xD2465, 345, 1, {0xEE, 3, 2}, {0xEE, 4, 2}},
      {0xD2465, 345, 7, {0xEE, 3, kA & 0xFF}, {0xEE, 4, kA & 0xFF}},
      {0xD24F1, 567, 0, {0xEE, 5, 1}, {0xEE, 6, 1}},  // 5.67 and 56.7
  };
  for (const Case& c : cases) {
    guest::Fill(tens + 232, 0xEE, 3);
    guest::Fill(units + 232, 0xEE, 3);
    const Emitted e = OpAB(c.body, tens, units);
    const bool styled = c.body == 0xD2465 || c.body == 0xD24F1;
    // Only these two bodies read a selector word after the operands, so their next command lies 4
    // bytes further on.
    if (styled) img().Word(c.selector);
    PushWord(c.t);
    const uint32_t sp = Sp();
    EXPECT_EQ(Go(e), styled ? e.end + 4 : e.end) << std::hex << c.body;
    EXPECT_EQ(Sp(), sp + 4);
    EXPECT_EQ(digit(tens), c.tens) << std::hex << c.body << " " << c.selector;
    EXPECT_EQ(digit(units), c.units) << std::hex << c.body << " " << c.selector;
  }
  // With a nonzero value word no digit may be written, but the pushed time must still be popped or
  // the stack would drift by a word at each use.
  g_value_word = 1;
  guest::Fill(tens + 232, 0xEE, 3);
  const Emitted e = OpAB(0xD1CC6, tens, units);
  PushWord(754);
  const uint32_t sp = Sp();
  EXPECT_EQ(Go(e), e.end);
  EXPECT_EQ(Sp(), sp + 4) << "the top is taken anyway";
  EXPECT_EQ(digit(tens), (std::vector<uint32_t>{0xEE, 0xEE, 0xEE}));
}

// The sign follows the dividend: -7 % 2 is -1 and 7 % -3 is 1. The x86 signed division faults on a
// zero divisor and on INT32_MIN / -1, whose quotient does not fit; both must give 0 here.
// Presetting the result to 9 shows that the 0 is stored.
TEST_F(UiCommands, TheRemainderIsSignedAndZeroWhereTheMachineWouldFault) {
  struct Case {
    int32_t a, b, r;
  };
  for (const Case c :
       {Case{-7, 2, -1}, Case{7, -3, 1}, Case{5, 0, 0}, Case{INT32_MIN, -1, 0}, Case{3, 0, 0}}) {
    Set(kResult, 9);
    const Emitted e = OpAB(0xD1DE8, static_cast<uint32_t>(c.a), static_cast<uint32_t>(c.b));
    EXPECT_EQ(Go(e), e.end);
    EXPECT_EQ(static_cast<int32_t>(Get(kResult)), c.r) << c.a << " % " << c.b;
    EXPECT_EQ(static_cast<int32_t>(Get(kCompare)), c.r);
  }
  // Three of the cases above would fault, yet one message is expected.
  EXPECT_EQ(ProcessLogCount("remainder"), 1) << "logged once per process";
}

TEST_F(UiCommands, SelectorsPickRecordFieldsAndProgramAddresses) {
  constexpr uint32_t record = 0x9BF200;
  struct Case {
    uint32_t selector, offset;  // 0: nothing stored
  };
  // Selectors 13 and 34 reach the empty body through the byte table, while 35 and 0xFFFFFFFF lie
  // beyond its 35 entries. The last one also guards against a signed range check, which would take
  // it for -1 and read before the table.
  for (const Case c : {Case{0, 16}, Case{7, 184}, Case{13, 0}, Case{20, 260}, Case{34, 0},
                       Case{35, 0}, Case{0xFFFFFFFF, 0}}) {
    guest::Fill(record, 0, 300);
    const Emitted e = OpAB(0xD1E6F, record, 0x55);
    img().Word(c.selector);
    EXPECT_EQ(Go(e), e.end + 4) << c.selector;
    // Scans all 300 bytes, so a store at a wrong offset fails as well as a missing one.
    for (uint32_t at = 0; at < 300; at += 4)
      EXPECT_EQ(guest::Read32(record + at), at == c.offset && c.offset ? 0x55u : 0u)
          << c.selector << " +" << at;
  }
  // Here the record comes in operand B, followed by two inline words: a program offset and the
  // selector. The stored value is the offset plus the image address, so 0x120 becomes image() +
  // 0x120. Selector 51 is the last in the byte table and 52 the first past it.
  for (const Case c : {Case{0, 64}, Case{12, 112}, Case{13, 196}, Case{17, 132}, Case{29, 180},
                       Case{33, 276}, Case{34, 0}, Case{51, 0}, Case{52, 0}}) {
    guest::Fill(record, 0, 300);
    const Emitted e = OpB(0xD207A, record);
    img().Word(0x120);
    img().Word(c.selector);
    EXPECT_EQ(Go(e), e.end + 8) << c.selector;
    for (uint32_t at = 0; at < 300; at += 4)
      EXPECT_EQ(guest::Read32(record + at), at == c.offset && c.offset ? image() + 0x120 : 0u)
          << c.selector << " +" << at;
  }
  // Without a selector, the relocated address goes into operand B itself.
  const Emitted e = OpB(0xD312D, 0);
  img().Word(0x44);
  EXPECT_EQ(Go(e), e.end + 4);
  EXPECT_EQ(guest::Read32(kB), image() + 0x44);
}

// Operand A is only a destination here: the worker gets operand B and the inline word, and its
// answer goes to both A and the result register.
TEST_F(UiCommands, TheTwoObjectTaskGoesIntoOperandA) {
  const Emitted e = OpAB(0xD1E25, 0, 0x66);
  img().Word(3);
  EXPECT_EQ(Go(e), e.end + 4);
  EXPECT_THAT(Calls(), ElementsAre(Seen{0x49CB0, {0x66, 3}}));
  EXPECT_EQ(guest::Read32(kA), 0x9CB0u);
  EXPECT_EQ(Get(kResult), 0x9CB0u);
}

TEST_F(UiCommands, TheGridMakesEveryTaskFromItsSlotsOldContents) {
  constexpr uint32_t record = 0x9A0000;
  // Distinct old values, 0x1000 + i, show that each slot is read before its new task overwrites it
  // and that no slot is fed another's value.
  for (uint32_t i = 0; i < 324; ++i) guest::Write32(record + 500 + 4 * i, 0x1000 + i);
  const Emitted e = OpAB(0xD3164, record, 1);
  img().Word(0x200);
  EXPECT_EQ(Go(e), e.end + 4);
  ASSERT_EQ(Calls().size(), 324u);
  for (uint32_t i = 0; i < 324; ++i) {
    EXPECT_EQ(Calls()[i], (Seen{0x8AEB0, {image() + 0x200, bare_.env, 0x1000 + i, 1}})) << i;
    EXPECT_EQ(guest::Read32(record + 500 + 4 * i), 0x7A5Cu) << i;
  }
  // The slots end at 500 + 4 * 324 = 1796; the word there must stay 0.
  EXPECT_EQ(guest::Read32(record + 500 + 4 * 324), 0u) << "324 slots only";
}

TEST_F(UiCommands, TheResourceSetLoadsItsTexturesBetweenTheLoadOptions) {
  // Builds the expected call sequence. The option word is 0x2000 during the loads and goes back to
  // 0 at the end, and the 0xBA4C answered by 0x77BF0 is handed to 0x77DE0 only after the last
  // texture.
  const auto set = [](bool with_first) {
    std::vector<Seen> v = {{0x78350, {0x2000}}, {0x77BF0, {0x142B40, 0}}};
    const std::pair<uint32_t, uint32_t> textures[] = {
        {0x14A220, 101}, {0x14A240, 102}, {0x14A230, 103}, {0x147BC8, 104}};
    for (const auto& [name, id] : textures) {
      // Operand 0 takes all four textures and 1 leaves out the one with id 101; 2 makes no calls
      // at all.
      if (!with_first && id == 101) continue;
      v.push_back({0x759B0, {name, 2048}});
      v.push_back({0xB2EA0, {0, id}});
    }
    v.push_back({0x77DE0, {0xBA4C}});
    v.push_back({0x78350, {0}});
    return v;
  };
  for (uint32_t n : {0u, 1u, 2u}) {
    Calls().clear();
    const Emitted e = OpB(0xD2FF2, n);
    EXPECT_EQ(Go(e), e.end);
    EXPECT_THAT(Calls(), ElementsAreArray(n == 2 ? std::vector<Seen>{} : set(n == 0))) << n;
  }
}

TEST_F(UiCommands, PrintsWidenTheRecordsFloatsToDoubles) {
  constexpr uint32_t r = 0x9BF400;
  // Every word gets a float telling its own offset, so a print that reads the wrong field shows
  // which one it read. The integer fields are then written over it.
  for (uint32_t at = 0; at < 300; at += 4) guest::WriteF32(r + at, 0.5f + at);
  guest::Write32(r + 292, 11);
  guest::Write32(r + 296, 12);
  guest::Write32(r + 92, 13);
  guest::Write32(r + 96, 14);
  guest::Write32(r + 72, 15);
  guest::Write32(r + 248, 0xFFFF8001);
  const Emitted e = OpB(0xD2E90, r);
  EXPECT_EQ(Go(e), e.end);
  // The two stack words of a widened float, low word first. Offset 252 holds 252.5, which as a
  // double is 0x406F900000000000, so the words are 0 and 0x406F9000.
  const auto d = [](uint32_t at) {
    const double v = 0.5f + static_cast<float>(at);
    uint32_t w[2];
    std::memcpy(w, &v, 8);
    return std::pair<uint32_t, uint32_t>{w[0], w[1]};
  };
  ASSERT_EQ(Calls().size(), 11u);
  // The recorder takes seven words whatever the format needs, so only the leading ones that belong
  // to the print are compared. A format and three doubles use all seven.
  const auto prefix = [&](int i, std::vector<uint32_t> words) {
    const std::vector<uint32_t>& got = Calls()[i].args;
    EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.begin() + words.size()), words) << i;
  };
  prefix(0, {0x14A31C, 11});
  prefix(1, {0x14A30C, 12});
  prefix(2, {0x14A2F4, d(252).first, d(252).second, d(256).first, d(256).second, d(260).first,
             d(260).second});
  prefix(5, {0x14A2B4, d(284).first, d(284).second, d(288).first, d(288).second});
  prefix(8, {0x14A278, d(140).first, d(140).second});
  prefix(9, {0x14A264, 15});
  // The field at 248 is printed as an unsigned 16-bit value: 0xFFFF8001 comes out as 0x8001, with
  // the upper half cleared.
  prefix(10, {0x14A250, 0x8001});
  Calls().clear();
  Go(OpB(0xD2DE2, 5));
  Go(OpB(0xD2E39, 6));
  prefix(0, {0x14A340, 5});
  prefix(1, {0x14A32C, 6});
}

}  // namespace
}  // namespace screens_test
