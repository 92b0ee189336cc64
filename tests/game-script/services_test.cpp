// Programs started by name and the debug texts, with recording fakes of the
// resource loader, the resource release and the text-list print.
#include <cstdio>
#include <string>
#include <vector>

#include "game/script/runner.h"
#include "tests/game-script/script_fixture.h"

namespace {

std::vector<std::string> g_texts;
// Record addresses passed to the release fake, in order. Nothing is really freed, so a test can
// start programs from the same record again.
std::vector<uint32_t> g_released;
uint32_t g_record = 0;  // what a load of "LOADS" finds

// Copies a zero-terminated guest string byte by byte; the zero itself is not included.
std::string GuestString(uint32_t at) {
  std::string s;
  for (char c; (c = static_cast<char>(guest::Read8(at))) != 0; ++at) s += c;
  return s;
}

}  // namespace

// Finds a record only for "LOADS" requested with 16 as the second argument. Anything else gives 0,
// which the starting code must treat as not found.
extern "C" void sub_00075220(X86Context& ctx, uint8_t*) {
  ctx.eax = GuestString(guest::Arg(ctx, 0)) == "LOADS" && guest::Arg(ctx, 1) == 16 ? g_record : 0;
  guest::Return(ctx);
}
extern "C" void sub_00074CB0(X86Context& ctx, uint8_t*) {
  g_released.push_back(guest::Arg(ctx, 0));
  ctx.eax = 1;
  guest::Return(ctx);
}
// By the time the print is called the text is already formatted, so the first argument alone is
// what the tests compare.
extern "C" void sub_00075ED0(X86Context& ctx, uint8_t*) {
  g_texts.push_back(GuestString(guest::Arg(ctx, 0)));
  ctx.eax = 0;
  guest::Return(ctx);
}

namespace script_test {
namespace {

using namespace body;

class Services : public ScriptTest {
 protected:
  // Builds the record that the fake loader returns: 68 zeroed bytes with the image address at
  // offset 60, so a program started by name runs whatever the test emitted into the image. The
  // second name sits 16 bytes after the first, clear of its 6 bytes.
  void SetUp() override {
    ScriptTest::SetUp();
    g_texts.clear();
    g_released.clear();
    g_record = image() + 0x7000;
    guest::Fill(g_record, 0, 68);
    guest::Write32(g_record + 60, image());
    name_ = image() + 0x7100;
    WriteString(name_, "LOADS");
    WriteString(name_ + 16, "MISSING");
  }
  // The last argument, 7, is the task word, which the tests find again at data + 4.
  uint32_t StartNamed(uint32_t name) { return CallCdecl(sub_000DC4C0, {name, 10, 7}); }

  uint32_t name_ = 0;
};

TEST_F(Services, StartByNameAndRelease) {
  img().Header(1, 0, 4);
  img().Op(kThreadFamily, kEnd);
  img().Finish();
  // The largest free block serves as a leak check: it must be the same after a failed start and
  // after all the programs have ended.
  const uint32_t free_before = LargestFree();
  EXPECT_EQ(StartNamed(name_ + 16), 0u);
  EXPECT_EQ(LargestFree(), free_before) << "no task is left";

  // Either high flag in the record's first word keeps the record from being released. The 0 case
  // has to come last, because g_released is not cleared between rounds: the counts are 0, 0 and
  // then 1.
  for (uint32_t flags : {0x10000u, 0x20000u, 0u}) {
    guest::Write32(g_record, flags | 1);
    const uint32_t data = StartNamed(name_);
    ASSERT_NE(data, 0u);
    EXPECT_EQ(guest::Read32(Env(data) + 28), g_record);
    EXPECT_EQ(guest::Read32(data + 4), 7u);
    // One frame is enough to reach the end command, which unlinks the task.
    Frame(data);
    EXPECT_FALSE(TaskAlive(data));
    EXPECT_EQ(g_released.size(), flags == 0 ? 1u : 0u) << std::hex << flags;
  }
  EXPECT_EQ(LargestFree(), free_before);
}

// Programs started by one name share the cache's record and image: the
// record goes back with the last of them, while the others still run from
// the image. A program started from an image in memory names no record and
// keeps nothing.
TEST_F(Services, SharedRecordGoesBackWithTheLastProgram) {
  img().Header(1, 0, 4);
  img().Op(kThreadFamily, kEnd);
  img().Finish();
  // With neither high flag set, this record is one that gets released.
  guest::Write32(g_record, 1);
  const uint32_t first = StartNamed(name_), second = StartNamed(name_);
  const uint32_t in_memory = CallCdecl(sub_000DC420, {image(), 0, 10, 0});
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  ASSERT_NE(in_memory, 0u);
  EXPECT_EQ(guest::Read32(Env(second) + 28), g_record);

  Frame(first);
  EXPECT_FALSE(TaskAlive(first));
  EXPECT_TRUE(g_released.empty()) << "the second program still runs from the record's image";
  Frame(second);
  EXPECT_FALSE(TaskAlive(second));
  EXPECT_EQ(g_released, std::vector<uint32_t>{g_record});
  Frame(in_memory);
  EXPECT_FALSE(TaskAlive(in_memory));
  EXPECT_EQ(g_released.size(), 1u);
}

// A first header value of 0 makes the start fail after the record was already loaded. No task
// exists to give the record back later, so the failing start must release it itself.
TEST_F(Services, RefusedProgramReleasesItsRecord) {
  img().Header(0, 0, 4);
  img().Finish();
  guest::Write32(g_record, 1);
  EXPECT_EQ(StartNamed(name_), 0u);
  EXPECT_EQ(g_released, std::vector<uint32_t>{g_record});
}

TEST_F(Services, ProgramFamilyStartsByName) {
  img().Header(1, 0, 4);
  img().Op(kThreadFamily, kHalt);
  img().Finish();
  const BareEnvironment bare = Bare(1, 0, 8);
  const uint32_t bank = bare.Bank(1);
  // Bare has already finished the image, so the commands under test are emitted further on, and
  // Run finishes it again before each call.
  img().MoveTo(0x400);

  const Emitted missing = img().Op(kProgramFamily, kStartNamed, Imm(10), Imm(0));
  img().String("MISSING");
  // Register 19 starts as 0x55 so that the 0 of a failed start is seen to be written. "MISSING"
  // with its zero takes 8 bytes, as does "LOADS" after padding, so both commands continue at end +
  // 8.
  guest::Write32(bank + 4 * 19, 0x55);
  EXPECT_EQ(Run(kProgramFamily, bare, bank, missing.ip), missing.end + 8);
  EXPECT_EQ(guest::Read32(bank + 4 * 19), 0u);
  EXPECT_EQ(guest::Read32(bank + 4 * kCompare), 0u);

  const Emitted named = img().Op(kProgramFamily, kStartNamedFirst, Imm(10), Imm(3));
  img().String("LOADS");
  EXPECT_EQ(Run(kProgramFamily, bare, bank, named.ip), named.end + 8);
  const uint32_t task = guest::Read32(bank + 4 * 19);
  ASSERT_NE(task, 0u);
  EXPECT_EQ(guest::Read32(task + 4), 3u);

  // The stack forms pop the task word whether or not a program started.
  for (uint32_t name : {name_, name_ + 16}) {
    // Pushes the task word by hand: the stack grows downward, so the word goes to sp - 4 and the
    // register moves there too. After the command it must be back at sp.
    const uint32_t sp = guest::Read32(bank + 4 * kStack);
    guest::Write32(sp - 4, 0x77);
    guest::Write32(bank + 4 * kStack, sp - 4);
    const Emitted stack = img().Op(kProgramFamily, kStartStackFirst, Imm(name), Imm(10));
    EXPECT_EQ(Run(kProgramFamily, bare, bank, stack.ip), stack.end);
    EXPECT_EQ(guest::Read32(bank + 4 * kStack), sp);
    const uint32_t started = guest::Read32(bank + 4 * 19);
    EXPECT_EQ(started != 0, name == name_);
    if (started) {
      EXPECT_EQ(guest::Read32(started + 4), 0x77u);
    }
  }
}

TEST_F(Services, DebugTextLevels) {
  const BareEnvironment bare = Bare(1, 0, 8);
  const uint32_t bank = bare.Bank(1), bank0 = bare.Bank0();
  // Option value 4 in bank 0 turns debug text on; the end of the test clears it to show the
  // opposite.
  guest::Write32(bank0 + 4 * kOptions, 4);
  img().MoveTo(0x400);
  const Emitted text = img().Op(kThreadFamily, kText);
  img().String("hello");
  const Emitted quiet = img().Op(kDebugLevelFamily, 0);
  img().String("abcd");
  const Emitted quiet3 = img().Op(kDebugLevelFamily, 0);
  img().String("abc");
  const Emitted loud = img().Op(kDebugLevelFamily, 1);

  Run(kThreadFamily, bare, bank, text.ip);
  EXPECT_EQ(g_texts, std::vector<std::string>{"hello"});
  // The text is skipped along with the command: "abcd" and its zero fill 8 bytes after the 4-byte
  // command, "abc" fills 4. Each command raises the level by one, to 2.
  EXPECT_EQ(Run(kDebugLevelFamily, bare, bank, quiet.ip), quiet.ip + 12);
  EXPECT_EQ(Run(kDebugLevelFamily, bare, bank, quiet3.ip), quiet3.ip + 8);
  EXPECT_EQ(guest::Read32(bank0 + 4 * kDebugLevel), 2u);
  Run(kThreadFamily, bare, bank, text.ip);
  EXPECT_EQ(g_texts.size(), 1u) << "hidden";
  // One command takes the level from 2 straight to 0, so it resets the level instead of undoing a
  // single step.
  EXPECT_EQ(Run(kDebugLevelFamily, bare, bank, loud.ip), loud.ip + 4);
  EXPECT_EQ(guest::Read32(bank0 + 4 * kDebugLevel), 0u);
  Run(kThreadFamily, bare, bank, text.ip);
  EXPECT_EQ(g_texts.size(), 2u) << "shown again";

  guest::Write32(bank0 + 4 * kDebugLevel, 0xFFFFFFFF);
  Run(kDebugLevelFamily, bare, bank, quiet.ip);
  EXPECT_EQ(guest::Read32(bank0 + 4 * kDebugLevel), 0xFFFFFFFFu) << "a negative level stays";

  // The level is set back to 0, so the cleared option alone is what hides the text.
  guest::Write32(bank0 + 4 * kOptions, 0);
  guest::Write32(bank0 + 4 * kDebugLevel, 0);
  Run(kThreadFamily, bare, bank, text.ip);
  EXPECT_EQ(g_texts.size(), 2u) << "debug text off";
}

TEST_F(Services, FormattedDebugTexts) {
  const BareEnvironment bare = Bare(1, 0, 8);
  const uint32_t bank = bare.Bank(1);
  guest::Write32(bare.Bank0() + 4 * kOptions, 4);
  WriteString(0x14A1BC, "word %d");
  WriteString(0x14A180, "stop %X %X %X");
  img().MoveTo(0x400);
  const Emitted word = img().Op(kWordFamily, kWordText, Imm(42));
  const Emitted stop = img().Op(kThreadFamily, kDebugStop);
  // The prints pass a varying number of arguments, so the guest stack pointer is compared across
  // both commands to show that each call removed what it pushed.
  const uint32_t sp = ctx().esp;
  EXPECT_EQ(Run(kWordFamily, bare, bank, word.ip), word.end);
  EXPECT_EQ(Run(kThreadFamily, bare, bank, stop.ip), stop.ip + 4);
  EXPECT_EQ(ctx().esp, sp);
  char want[64];
  // The stop text shows the environment, the bank and the command's own address, in that order.
  std::snprintf(want, sizeof want, "stop %X %X %X", bare.env, bank, stop.ip);
  EXPECT_EQ(g_texts, (std::vector<std::string>{"word 42", want}));
}

}  // namespace
}  // namespace script_test
