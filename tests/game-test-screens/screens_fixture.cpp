/*
 * Replaces the routines the test screens call with versions that log into one shared World and
 * answer from it. Each test starts from a fresh World and a zeroed record; the screen under test
 * then calls the replacements, and CallsOf picks one routine's arguments out of the log in call
 * order. The pad update feeds in the next pressed word, and the menu step calls back into the
 * screen's item procedure without being logged itself.
 */
#include "tests/game-test-screens/screens_fixture.h"

#include <algorithm>

#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

namespace screens_test {

World& W() {
  static World w;
  return w;
}

std::vector<std::vector<uint32_t>> CallsOf(uint32_t routine) {
  std::vector<std::vector<uint32_t>> out;
  for (const Call& c : W().calls)
    if (c.routine == routine) out.push_back(c.args);
  return out;
}

void ScreensTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  W() = World{};
  CallCdecl(sub_0007BE30);
  guest::Fill(record(), 0, game::test_screens::kRecordBytes);
}

}  // namespace screens_test

namespace {

void Record(X86Context& ctx, uint32_t routine, int args, uint32_t result = 0) {
  std::vector<uint32_t> a;
  // Arguments are read before guest::Return, which ends the call and moves the stack they are read
  // from.
  for (int i = 0; i < args; ++i) a.push_back(guest::Arg(ctx, i));
  screens_test::W().calls.push_back({routine, a});
  ctx.eax = result;
  guest::Return(ctx);
}

}  // namespace

#define RECORDED(ADDR, ARGS, RESULT)                      \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    Record(ctx, 0x##ADDR, ARGS, RESULT);                  \
  }
RECORDED(000C1FC0, 0, 0)
RECORDED(00077A50, 2, 0x4444)
RECORDED(00077DE0, 1, 0)
RECORDED(000C2CF0, 4, 1)
RECORDED(000C1880, 0, 0)
RECORDED(000C1890, 4, 0)
RECORDED(000C1A30, 1, 0)
RECORDED(000C1AB0, 1, 0)
RECORDED(00075ED0, 4, 0)
RECORDED(000C20B0, 0, 1)
RECORDED(000C3E40, 3, 0)
RECORDED(000BA2B0, 2, 0)
RECORDED(000274B0, 0, 0)
RECORDED(00079220, 0, 0)
RECORDED(00078D70, 1, 0)
RECORDED(00079440, 1, 0)
RECORDED(000791B0, 0, 0)
RECORDED(00079480, 0, 0)
RECORDED(000B5AF0, 0, 0)

extern "C" void sub_000C1F50(X86Context& ctx, uint8_t*) {
  Record(ctx, 0xC1F50, 3, screens_test::W().bank_kind);
}

extern "C" void sub_0007B7E0(X86Context& ctx, uint8_t*) {
  auto& w = screens_test::W();
  const size_t i = w.pad_updates++;
  // The last word repeats once the list runs out: {0, back, 0} gives 0, back, then 0 from there
  // on. The empty list is handled apart because size() - 1 would wrap.
  const uint32_t pressed = w.pressed.empty() ? 0 : w.pressed[std::min(i, w.pressed.size() - 1)];
  guest::Write32(game::test_screens::kPadPressed, pressed);
  // A screen that never leaves ends the test's loop rather than run on.
  if (w.pad_updates > 1000) guest::Write32(game::test_screens::kLeaveWord, 0xFFFFFFFF);
  Record(ctx, 0x7B7E0, 0);
}

// The menu step: the item procedure with the record's context and the code.
extern "C" void sub_0007AA00(X86Context& ctx, uint8_t*) {
  const uint32_t record = guest::Arg(ctx, 0);
  uint32_t result = 0;
  if (const int32_t code = screens_test::W().menu_code) {
    result = guest::CallAddress(ctx, guest::Read32(record + 8),
                                {guest::Read32(record + 16), static_cast<uint32_t>(code)});
  }
  ctx.eax = result;
  guest::Return(ctx);
}

// The value stepper: the step within [minimum, maximum]; changed when it moved.
extern "C" void sub_0007A610(X86Context& ctx, uint8_t*) {
  const uint32_t value = guest::Arg(ctx, 0);
  const int32_t minimum = static_cast<int32_t>(guest::Arg(ctx, 1)),
                maximum = static_cast<int32_t>(guest::Arg(ctx, 2));
  const int32_t before = static_cast<int16_t>(guest::Read16(value));
  // A value of 0 with step 120 in the range 0 to 99 stores 99 and answers 1; the same step again
  // stores 99 and answers 0, meaning unchanged.
  const int32_t after = std::clamp(before + screens_test::W().step, minimum, maximum);
  guest::Write16(value, static_cast<uint16_t>(after));
  Record(ctx, 0x7A610, 4, after != before);
}
