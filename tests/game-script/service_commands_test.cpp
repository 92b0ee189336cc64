// The service families (files, resource cache, pads, sound, text list) and
// the random values and debug texts of the arithmetic families, with
// recording fakes of every service: each call's arguments in order, the
// result registers, the stack and the next instruction.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "tests/game-script/families_fixture.h"
#include "tests/harness/stand_ins.h"

// This routine is faked at run time: SetUp hands harness::StandIn a recorder for it, while the
// routines under RECORDING_FAKE are replaced by definitions fixed at link time.
STAND_IN_ROUTINE(0005A940)

namespace {

// One service call: the routine's guest address and its argument words in order. The defaulted
// comparison lets a test compare whole call lists, so a missing, extra or reordered call fails.
struct Recorded {
  uint32_t fn;
  std::vector<uint32_t> args;
  bool operator==(const Recorded&) const = default;
};
// Filled in call order by Record. It lives at file scope because the fakes are free functions with
// no access to the test object.
std::vector<Recorded> g_calls;
std::vector<std::string> g_texts;        // what the text list printed
std::map<uint32_t, uint32_t> g_results;  // a service's result, 0 unless set
std::deque<uint32_t> g_random;           // LcgRandom's next values

// Shared body of the fakes. It reads the argument words from the guest stack before guest::Return
// leaves the call, and puts the service's chosen result in eax. The count test keeps a lookup of
// an unset service from adding an entry to g_results.
void Record(X86Context& ctx, uint32_t fn, int args) {
  Recorded r{fn, {}};
  for (int i = 0; i < args; ++i) r.args.push_back(guest::Arg(ctx, i));
  g_calls.push_back(r);
  ctx.eax = g_results.count(fn) ? g_results[fn] : 0;
  guest::Return(ctx);
}

}  // namespace

// ADDR is pasted as text, so its leading zeros stay in the routine's name while the recorded
// number drops them: 0004FCD0 defines sub_0004FCD0 and records 0x4FCD0. ARGS is how many stack
// words to record, whatever the caller really passed.
#define RECORDING_FAKE(ADDR, ARGS)                        \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    Record(ctx, 0x##ADDR, ARGS);                          \
  }

// Files, and the actors' value formatters.
RECORDING_FAKE(0004FCD0, 6)
RECORDING_FAKE(0004FE20, 6)
RECORDING_FAKE(000774B0, 1)
RECORDING_FAKE(00077720, 1)
RECORDING_FAKE(00077810, 1)
RECORDING_FAKE(000775B0, 2)
RECORDING_FAKE(00077BF0, 2)
RECORDING_FAKE(00077DE0, 1)
RECORDING_FAKE(00078350, 1)
RECORDING_FAKE(000789C0, 2)
RECORDING_FAKE(00078CA0, 0)
RECORDING_FAKE(00078EF0, 0)
RECORDING_FAKE(00079110, 2)
// Resource cache.
RECORDING_FAKE(00075220, 2)
RECORDING_FAKE(000759B0, 2)
RECORDING_FAKE(00075110, 3)
RECORDING_FAKE(000751D0, 2)
RECORDING_FAKE(00074CB0, 1)
RECORDING_FAKE(00074A40, 1)
// Pads.
RECORDING_FAKE(0007BA80, 1)
RECORDING_FAKE(0007BAE0, 0)
RECORDING_FAKE(0007BB10, 1)
RECORDING_FAKE(0007BA50, 1)
RECORDING_FAKE(0007AA50, 1)
RECORDING_FAKE(0007B700, 1)
// Sound.
RECORDING_FAKE(000C2CF0, 4)
RECORDING_FAKE(000C2E30, 1)
RECORDING_FAKE(000C20B0, 0)
RECORDING_FAKE(000C20E0, 0)
RECORDING_FAKE(000C1F50, 3)
RECORDING_FAKE(000C1FC0, 0)
RECORDING_FAKE(000C1890, 4)
RECORDING_FAKE(000C1880, 0)
RECORDING_FAKE(000C17F0, 0)
// Text list.
RECORDING_FAKE(00075E60, 2)
RECORDING_FAKE(00075E80, 4)
RECORDING_FAKE(00075EB0, 2)
RECORDING_FAKE(000762D0, 3)
RECORDING_FAKE(00075FB0, 6)
RECORDING_FAKE(00076070, 6)
RECORDING_FAKE(00076140, 6)

// The first text-list print also shows the debug texts.
extern "C" void sub_00075ED0(X86Context& ctx, uint8_t*) {
  // Copies the text out of guest memory during the call, so a test can reuse the buffer or format
  // address afterwards.
  std::string s;
  for (uint32_t at = guest::Arg(ctx, 0); guest::Read8(at) != 0; ++at)
    s += static_cast<char>(guest::Read8(at));
  g_texts.push_back(s);
  // Four words are recorded even for a print with fewer arguments; TextList cuts the surplus off
  // before comparing.
  Record(ctx, 0x75ED0, 4);
}

// The debug pages' watch stays out of the way.
extern "C" void sub_000451F0(X86Context& ctx, uint8_t*) {
  // Returns without recording, so a call to it does not disturb the call lists that the tests
  // compare.
  guest::Return(ctx);
}

// Hands out the queued values front to back and 0 once the queue is empty. Since each draw removes
// one value, an empty queue after a command shows that it drew at least as many as were queued.
extern "C" void sub_0001D8D0(X86Context& ctx, uint8_t*) {
  ctx.eax = g_random.empty() ? 0 : g_random.front();
  if (!g_random.empty()) g_random.pop_front();
  guest::Return(ctx);
}

namespace script_test {
namespace {

class ServiceCommands : public FamilyTest {
 protected:
  // The recorders' state outlives a test object, so it is emptied here; otherwise results or
  // random values queued by one test would leak into the next.
  void SetUp() override {
    FamilyTest::SetUp();
    g_calls.clear();
    g_texts.clear();
    g_results.clear();
    g_random.clear();
    harness::StandIn(0x5A940, [](X86Context& ctx, uint8_t*) { Record(ctx, 0x5A940, 3); });
    name_ = image() + 0x9000;
    WriteString(name_, "FILE.BIN");
  }
  // Runs e with r19 = r21 = 0x5555 and checks the next address and r23.
  void Expect(uint32_t family, const Emitted& e, uint32_t next, int32_t stack_change,
              const std::vector<Recorded>& calls, bool stores, uint32_t result = 0) {
    // Dropping earlier calls lets one command be run several times, each time compared with its
    // own list only.
    g_calls.clear();
    // The marker differs from the results the tests expect, so a command that stores 0 can be told
    // from one that leaves the registers alone.
    Set(kResult, 0x5555);
    Set(kCompare, 0x5555);
    const uint32_t sp = Sp();
    EXPECT_EQ(Call(family, e), next) << std::hex << e.ip;
    // The change is in bytes and positive for a pop: a command that takes three words off the
    // stack gives 12.
    EXPECT_EQ(static_cast<int32_t>(Sp() - sp), stack_change);
    EXPECT_EQ(g_calls, calls);
    EXPECT_EQ(Get(kResult), stores ? result : 0x5555u);
    EXPECT_EQ(Get(kCompare), stores ? result : 0x5555u);
  }
  // Guest address of "FILE.BIN", for commands that take the name by address instead of inline.
  uint32_t name_ = 0;
};

// Covers the ways a file command gets its name: from a register, inline after the operands, or
// inline right after a command without operands. It also separates commands that store the
// service's result from those that drop it.
TEST_F(ServiceCommands, Files) {
  g_results[0x77720] = 0x1234;
  Set(4, name_);
  Set(5, 0x8000);
  Emitted e = img().Op(kFileFamily, 0xCA1DA, R(4));
  Expect(kFileFamily, e, e.end, 0, {{0x77720, {name_}}}, true, 0x1234);
  // The same command runs again with a failing service: the 0 must overwrite the marker in both
  // registers.
  g_results[0x77720] = 0;
  Expect(kFileFamily, e, e.end, 0, {{0x77720, {name_}}}, true, 0);

  // A seven-letter inline name takes two words.
  e = img().Op(kFileFamily, 0xC9FB0, R(5));
  img().String("ABCDEFG");
  Expect(kFileFamily, e, e.end + 8, 0, {{0x775B0, {e.end, 0x8000}}}, true, 0);
  e = img().Op(kFileFamily, 0xCA14D, R(5), R(4));
  Expect(kFileFamily, e, e.end, 0, {{0x775B0, {name_, 0x8000}}}, true, 0);

  // No operands: the name at ip + 4.
  const uint32_t ip = img().Cursor();
  // Built by hand from the two opcode bytes. "AB" and its zero are padded to one word, so the next
  // command is at ip + 8: 4 bytes of command and 4 of text. Expect needs only the ip field.
  img().Raw(tables().Op(kFileFamily), tables().SubOp(kFileFamily, 0xCA107));
  img().String("AB");
  g_results[0x774B0] = 1;
  Expect(kFileFamily, {.ip = ip}, ip + 8, 0, {{0x774B0, {ip + 4}}}, true, 1);

  e = img().Op(kFileFamily, 0xCA4C5);
  Expect(kFileFamily, e, e.ip + 4, 0, {{0x78EF0, {}}}, false);
  g_results[0x78CA0] = 3;
  e = img().Op(kFileFamily, 0xCA4AC);
  Expect(kFileFamily, e, e.ip + 4, 0, {{0x78CA0, {}}}, true, 3);
  // The service returns 7 but the command must not store it, so the marker has to survive.
  g_results[0x789C0] = 7;
  e = img().Op(kFileFamily, 0xCA31F, R(4), R(5));
  Expect(kFileFamily, e, e.end, 0, {{0x789C0, {name_, 0x8000}}}, false);

  // The formatters take x, y, z from r23 + 8, + 4, + 0.
  for (uint32_t z : {3u, 30u}) {
    // The stack grows downward, so the word pushed last, z, lies at r23 + 0 and the first one at
    // r23 + 8. The call still receives them as 1, 2, z.
    PushWord(1);
    PushWord(2);
    PushWord(z);
    const bool first = z == 3;
    e = img().Op(kFileFamily, first ? 0xCA273 : 0xCA45A, R(5), Imm(9));
    Expect(kFileFamily, e, e.end, 12,
           {{first ? 0x4FCD0u : 0x4FE20u, {0x8000, 9, 1, 2, z, first ? 0x13FCD8u : 0u}}}, false);
  }
  // The popped word becomes the first argument, ahead of both operands.
  PushWord(0x77);
  e = img().Op(kFileFamily, 0xCA18C, R(4), R(5));
  Expect(kFileFamily, e, e.end, 4, {{0x5A940, {0x77, name_, 0x8000}}}, true, 0);
}

TEST_F(ServiceCommands, ResourceCache) {
  struct Name {
    const char* text;
    uint32_t words;
  };
  g_results[0x75220] = 0x4400;
  // The lengths straddle the word boundary. With the closing zero the names take 4, 8 and 9 bytes,
  // so 1, 2 and 3 words; the eight-letter name needs a whole extra word for its zero.
  for (const Name& n : {Name{"ABC", 1}, Name{"ABCDEFG", 2}, Name{"ABCDEFGH", 3}}) {
    const Emitted e = img().Op(kCacheFamily, 0xCA5EF, Imm(0x10));
    img().String(n.text);
    Expect(kCacheFamily, e, e.end + 4 * n.words, 0, {{0x75220, {e.end, 0x10}}}, true, 0x4400);
  }
  // Without operands the service gets two fixed arguments, and its result is not stored.
  Emitted e = img().Op(kCacheFamily, 0xCA689);
  Expect(kCacheFamily, e, e.ip + 4, 0, {{0x751D0, {0xFF, 0x10000}}}, false);
  PushWord(0x20);
  e = img().Op(kCacheFamily, 0xCA70C, Imm(name_), Imm(0xF));
  Expect(kCacheFamily, e, e.end, 4, {{0x75110, {name_, 0xF, 0x20}}}, true, 0);
  g_results[0x74A40] = 0x30;
  e = img().Op(kCacheFamily, 0xCA7C9, Imm(0));
  Expect(kCacheFamily, e, e.end, 0, {{0x74A40, {0}}}, true, 0x30);

  // The data address: flags B | 8.
  e = img().Op(kCacheDataFamily, 0, Imm(0x11));
  img().String("NOPE");
  Expect(kCacheDataFamily, e, e.end + 8, 0, {{0x759B0, {e.end, 0x19}}}, true, 0);
  e = img().Op(kCacheDataFamily, 1, Imm(name_), Imm(0));
  Expect(kCacheDataFamily, e, e.end, 0, {{0x759B0, {name_, 8}}}, true, 0);
  const uint32_t ip = img().Cursor();
  // Selector 2 has no command: the next address is 0, nothing is called and the registers keep the
  // marker.
  img().Raw(tables().Op(kCacheDataFamily), 2);
  Expect(kCacheDataFamily, {.ip = ip}, 0, 0, {}, false);
}

TEST_F(ServiceCommands, Pads) {
  // Each service returns something other than 0, so a row with stores = false would fail if its
  // command wrote the result anyway.
  g_results = {{0x7BA80, 9}, {0x7BB10, 4}, {0x7BA50, 9}, {0x7AA50, 9}, {0x7B700, 0x6000}};
  struct Row {
    uint32_t body, fn;
    bool stores;
  };
  const Row rows[] = {{0xCA83E, 0x7BA80, false},
                      {0xCA876, 0x7BB10, true},
                      {0xCA8A7, 0x7BA50, false},
                      {0xCA8D2, 0x7AA50, false},
                      {0xCA8FD, 0x7B700, true}};
  for (const Row& r : rows) {
    const Emitted e = img().Op(kPadFamily, r.body, Imm(2));
    Expect(kPadFamily, e, e.end, 0, {{r.fn, {2}}}, r.stores, g_results[r.fn]);
  }
  const Emitted stop = img().Op(kPadFamily, 0xCA869);
  Expect(kPadFamily, stop, stop.ip + 4, 0, {{0x7BAE0, {}}}, false);
}

TEST_F(ServiceCommands, Sound) {
  g_results = {{0xC2CF0, 1}, {0xC1F50, 5}};
  // One command makes two calls, and the list comparison fixes their order: 0x203 first, then
  // 0x200.
  Emitted e = img().Op(kSoundFamily, 0xCA97F, Imm(6));
  Expect(kSoundFamily, e, e.end, 0, {{0xC2CF0, {0x203, 6, 0, 0}}, {0xC2CF0, {0x200, 6, 0, 0}}},
         false);
  e = img().Op(kSoundFamily, 0xCAA01, Imm(6), Imm(7));
  Expect(kSoundFamily, e, e.end, 0, {{0xC2CF0, {0x300, 6, 0x7F00, 7}}}, false);
  e = img().Op(kSoundFamily, 0xCAB17, Imm(6), Imm(7));
  Expect(kSoundFamily, e, e.end, 0, {{0xC2CF0, {0x303, 6, 0x7F00, 7}}}, true, 1);
  g_results[0xC2CF0] = 0;
  Expect(kSoundFamily, e, e.end, 0, {{0xC2CF0, {0x303, 6, 0x7F00, 7}}}, true, 0);
  // The form without operands passes 0xFFFFFFFF where the others pass their first operand, and
  // stores nothing.
  e = img().Op(kSoundFamily, 0xCAA43);
  Expect(kSoundFamily, e, e.ip + 4, 0, {{0xC2CF0, {0x303, 0xFFFFFFFF, 0x7F00, 0}}}, false);
  // The second operand is passed plus 2 in 32-bit arithmetic: 3 becomes 5, and 0xFFFFFFFF wraps to
  // 1.
  for (uint32_t b : {3u, 0xFFFFFFFFu}) {
    e = img().Op(kSoundFamily, 0xCAAD4, Imm(40), Imm(b));
    Expect(kSoundFamily, e, e.end, 0, {{0xC1F50, {40, b + 2, 0}}}, true, 5);
  }
  // The word pushed first, 11, is passed before 12, so the deeper stack word is the earlier
  // argument. Both are popped, hence the change of 8.
  PushWord(11);
  PushWord(12);
  e = img().Op(kSoundFamily, 0xCAB6D, Imm(2), Imm(3));
  Expect(kSoundFamily, e, e.end, 8, {{0xC1890, {2, 3, 11, 12}}}, false);
  // Several bodies lead to the same service: three of these seven call 0xC20E0.
  const std::pair<uint32_t, uint32_t> bare[] = {
      {0xCA9C9, 0xC20B0}, {0xCA9D7, 0xC20E0}, {0xCA9E5, 0xC20E0}, {0xCA9F3, 0xC20E0},
      {0xCAB5F, 0xC17F0}, {0xCABBA, 0xC1880}, {0xCABC8, 0xC1FC0}};
  for (const auto& [body, fn] : bare) {
    e = img().Op(kSoundFamily, body);
    Expect(kSoundFamily, e, e.ip + 4, 0, {{fn, {}}}, false);
  }
}

TEST_F(ServiceCommands, TextList) {
  const uint8_t op = tables().Op(kTextFamily);
  // Writes one four-byte command with a chosen byte 2, which selects the form within the group,
  // and returns its address. Operand or text words are appended by the caller.
  auto raw = [&](uint32_t group, uint8_t byte2, uint8_t byte3 = 0) {
    const uint32_t ip = img().Cursor();
    img().Raw(op, tables().SubOp(kTextFamily, group), byte2, byte3);
    return ip;
  };
  auto words = [](uint32_t n) {
    std::vector<uint32_t> w;
    for (uint32_t i = 0; i < n; ++i) w.push_back(0xA0 + i);
    return w;
  };
  // Second-level tables: byte 2 picks inline, integer, integer, double.
  const uint32_t groups[4][5] = {{0xCAE93, 0xCB2DC, 0xCAEA9, 0xCAEE7, 0xCAF4B},
                                 {0xCAF82, 0xCB2EC, 0xCAF98, 0xCAFD8, 0xCB048},
                                 {0xCB085, 0xCB2FC, 0xCB09B, 0xCB0E9, 0xCB153},
                                 {0xCB197, 0xCB30C, 0xCB1AD, 0xCB1FF, 0xCB272}};
  const uint32_t prints[4] = {0x75ED0, 0x75FB0, 0x76070, 0x76140};
  for (uint32_t g = 0; g < 4; ++g) {
    guest::Write32(groups[g][1] + 0, groups[g][2]);
    guest::Write32(groups[g][1] + 4, groups[g][3]);
    guest::Write32(groups[g][1] + 12, groups[g][4]);
  }
  // 1.5 as a double is 0x3FF8000000000000; the low word comes first in memory and on the stack.
  const uint32_t one_and_half[2] = {0, 0x3FF80000};
  for (uint32_t g = 0; g < 4; ++g) {
    std::vector<uint32_t> w = words(g);
    if (g == 3) w = {0xA1, 0xA2, 0xA0};  // the first word goes third
    // Inline format of 4 letters: a whole zero word follows.
    uint32_t ip = raw(groups[g][0], 0);
    for (uint32_t x : words(g)) img().Word(x);
    const uint32_t f = img().String("%d:x");
    std::vector<uint32_t> args = w;
    args.push_back(f);
    g_calls.clear();
    EXPECT_EQ(CallAt(kTextFamily, ip), f + 8) << g;
    ASSERT_EQ(g_calls.size(), 1u);
    // The fake records a fixed number of words, and those past the real arguments are whatever lay
    // on the stack.
    g_calls[0].args.resize(args.size());
    EXPECT_EQ(g_calls[0], (Recorded{prints[g], args})) << g;

    // B as a float, widened: two words after the format.
    const Emitted e = img().Op(kTextFamily, groups[g][0], Imm(Bits(1.5f)));
    for (uint32_t x : words(g)) img().Word(x);
    args = w;
    // This form takes no inline text: the format is passed by the fixed address 0x142048, so only
    // the g extra words follow the operands.
    args.insert(args.end(), {0x142048, one_and_half[0], one_and_half[1]});
    g_calls.clear();
    // Byte 2 is the A code the builder wrote; point it at the double print.
    guest::Write8(e.ip + 2, 3);
    EXPECT_EQ(CallAt(kTextFamily, e.ip), e.end + 4 * g) << g;
    ASSERT_EQ(g_calls.size(), 1u);
    g_calls[0].args.resize(args.size());
    EXPECT_EQ(g_calls[0], (Recorded{prints[g], args})) << g;
  }

  // The word is passed as its low byte and then shifted right by 8, 16 and 24 bits without
  // masking: 0x44, 0x112233, 0x1122, 0x11.
  uint32_t ip = raw(0xCAE2F, 0);
  img().Word(0x11223344);
  g_calls.clear();
  EXPECT_EQ(CallAt(kTextFamily, ip), ip + 8);
  EXPECT_EQ(g_calls, (std::vector<Recorded>{{0x75E80, {0x44, 0x112233, 0x1122, 0x11}}}));

  ip = raw(0xCADC2, 0);
  // The word holds two 16-bit halves, low half first, and the low one is sign-extended: 0xFFF6 is
  // -10 and arrives as 0xFFFFFFF6.
  img().Word(0x0005FFF6);
  g_calls.clear();
  EXPECT_EQ(CallAt(kTextFamily, ip), ip + 8);
  EXPECT_EQ(g_calls, (std::vector<Recorded>{{0x75E60, {0xFFFFFFF6, 5}}}));
  ip = raw(0xCADC2, 1, 1);
  g_calls.clear();
  EXPECT_EQ(CallAt(kTextFamily, ip), ip + 4);
  EXPECT_EQ(g_calls, (std::vector<Recorded>{{0x762D0, {0, 0, 1}}}));

  // Byte 2 lies just past the forms each group has, 0 and 1 for the first and 0 to 3 for the
  // second.
  for (const auto& [group, byte2] : {std::pair{0xCADC2u, 2}, std::pair{0xCAE93u, 4}}) {
    ip = raw(group, static_cast<uint8_t>(byte2));
    g_calls.clear();
    EXPECT_EQ(CallAt(kTextFamily, ip), 0u) << "no command: the thread holds";
    EXPECT_TRUE(g_calls.empty());
  }
}

TEST_F(ServiceCommands, RandomValues) {
  // Integers: B + ((U - B) * r) / 65536.
  for (const auto& [r, want] : {std::pair{32768u, 150u}, std::pair{0u, 100u}}) {
    // With U = 200 and B = 100, a draw of 32768 gives 100 + 100 * 32768 / 65536 = 150, and a draw
    // of 0 gives the lower bound itself.
    g_random = {r};
    PushWord(200);
    Call(kInt32Family, img().Op(kInt32Family, 0xC5F73, R(3), Imm(100)));
    EXPECT_EQ(Get(3), want) << r;
  }
  // Floats: ((S - B) * r) * k + B, three draws for a vector.
  constexpr uint32_t kScale = 0x140B78;
  // The commands read the factor k from guest memory, so the test has to put it there first.
  guest::WriteF32(kScale, 1.0f / 65536.0f);
  // (6 - 2) * 16384 / 65536 + 2 = 3.
  g_random = {16384};
  PushWord(Bits(6.0f));
  Call(kFloatFamily, img().Op(kFloatFamily, 0xC7A73, R(3), Imm(Bits(2.0f))));
  EXPECT_EQ(GetF(3), 3.0f);
  // The draws give 2, 4 and just under 6: the upper bound is not reached even by the largest
  // 16-bit draw.
  g_random = {0, 32768, 65535};
  PushWord(Bits(6.0f));
  const uint32_t sp = Sp();
  Call(kVectorFamily, img().Op(kVectorFamily, 0xC95F0, R(4), Imm(Bits(2.0f))));
  // Only one bound is popped although three values are drawn, so all components share the same
  // range.
  EXPECT_EQ(Sp(), sp + 4);
  EXPECT_EQ(GetF(4), 2.0f);
  EXPECT_EQ(GetF(5), 4.0f);
  EXPECT_EQ(GetF(6), static_cast<float>(4.0 * 65535 / 65536 + 2));
  EXPECT_TRUE(g_random.empty());
}

TEST_F(ServiceCommands, DebugTexts) {
  ShowDebugText();
  WriteString(0x14A1A8, "%d/%d");
  // Only the low byte counts, read as signed: 0x80 prints as -128.
  Set(3, 0xFFFFFF80);
  Call(kInt8Family, img().Op(kInt8Family, 0xC6068, R(3)));
  // Byte 12 of the bank is r3, so the 64-bit value covers r3 and r4, low word 7 and high word 5.
  guest::Write64(bank_ + 12, 0x0000000500000007ull);
  // This command reads its format from the same address as the one before, so the text is replaced
  // only after that one has run.
  WriteString(0x14A1A8, "%x %x %x %x");
  Call(kInt64Family, img().Op(kInt64Family, 0xC6EB8, R(3)));
  WriteString(0x14A1E4, "%.1f %.1f %.1f %.1f");
  const uint32_t m = image() + 0x9400;
  // The twelve floats run from 0.0 to 5.5 in steps of 0.5, and the command prints them four to a
  // line, which makes three texts.
  for (uint32_t i = 0; i < 12; ++i) guest::WriteF32(m + 4 * i, static_cast<float>(i) / 2);
  Call(kMatrixFamily, img().Op(kMatrixFamily, 0xC9856, At(12, m)));
  EXPECT_EQ(g_texts, (std::vector<std::string>{"-128/-128", "7 5 7 5", "0.0 0.5 1.0 1.5",
                                               "2.0 2.5 3.0 3.5", "4.0 4.5 5.0 5.5"}));
}

}  // namespace
}  // namespace script_test
