#include "tests/game-frontend/screen_fixture.h"

#include <cstdio>

#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_input.h"
#include "game/frontend/options/page_widgets.h"
#include "game/pads/pad_driver.h"
#include "game/tasks/tasks.h"

// The modal save-data flow runs its own frame loop; here it only records.
extern "C" void sub_000BD5E0(X86Context& ctx, uint8_t*) {
  // The sound count fixes the flow's place among the sounds: "after 2" means that two requests
  // were already posted when the flow was entered.
  frontend_test::g_calls.push_back("save flow " + std::to_string(guest::Arg(ctx, 0)) + " after " +
                                   std::to_string(frontend_test::ScreenTest::SoundCount()));
  ctx.eax = 0;
  guest::Return(ctx);
}

extern "C" void sub_000DC4C0(X86Context& ctx, uint8_t*) {
  char line[64];
  std::snprintf(line, sizeof line, "program %X %u %u", guest::Arg(ctx, 0), guest::Arg(ctx, 1),
                guest::Arg(ctx, 2));
  frontend_test::g_calls.emplace_back(line);
  // The caller gets whatever task the test put in g_program_task; SetUp resets it to 0, so by
  // default no program starts.
  ctx.eax = frontend_test::g_program_task;
  guest::Return(ctx);
}

// The primitive-group builder: only its arguments are of interest here.
extern "C" void sub_000B5030(X86Context& ctx, uint8_t*) {
  std::string line = "shape";
  char hex[16];
  // All nine stack arguments are logged in hex without padding, so an expected line must spell
  // 0x1234 as 1234.
  for (int i = 0; i < 9; ++i) {
    std::snprintf(hex, sizeof hex, " %X", guest::Arg(ctx, i));
    line += hex;
  }
  frontend_test::g_calls.push_back(line);
  guest::Return(ctx);
}

namespace frontend_test {
enum class Takes { kEax, kEaxEsi, kEaxArgument };
bool StandIn(X86Context& ctx, uint32_t address, Takes takes);
}  // namespace frontend_test

// The option screens' routines the title, drum and menu reach stand in for
// themselves while a ScreenTest runs, recording the address and the
// registers they take (the option parts eax, the panel eax and esi, the
// openers eax and one stack argument); elsewhere the real body runs.
#define OPTION_STAND_IN(ADDR, TAKES)                                         \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base) {               \
    if (!frontend_test::StandIn(ctx, 0x##ADDR, frontend_test::Takes::TAKES)) \
      __imp__sub_##ADDR(ctx, base);                                          \
  }

OPTION_STAND_IN(0007DCA0, kEax)
OPTION_STAND_IN(0007E020, kEax)
OPTION_STAND_IN(00084E40, kEaxEsi)
OPTION_STAND_IN(00083F20, kEaxArgument)
OPTION_STAND_IN(00084FD0, kEaxArgument)
OPTION_STAND_IN(00087D50, kEaxArgument)

namespace frontend_test {

std::vector<std::string> g_calls;
uint32_t g_program_task = 0;

namespace {

std::vector<std::pair<uint32_t, uint32_t>> s_events;
bool s_standing_in = false;

void Listener(X86Context& ctx, uint8_t*) {
  // The parameter lives in one shared guest word, so it is read while the message is being
  // delivered; a later broadcast could replace it.
  s_events.emplace_back(guest::Arg(ctx, 1), guest::Read32(frontend::kBroadcastParameter));
  ctx.eax = 0;
  guest::Return(ctx);
}

constexpr uint32_t kListener = 0x8C200;

}  // namespace

bool StandIn(X86Context& ctx, uint32_t address, Takes takes) {
  if (!s_standing_in) return false;
  char line[96];
  if (takes == Takes::kEax) {
    std::snprintf(line, sizeof line, "%X eax=%X", address, ctx.eax);
  } else if (takes == Takes::kEaxEsi) {
    std::snprintf(line, sizeof line, "%X eax=%X esi=%X", address, ctx.eax, ctx.esi);
  } else {
    std::snprintf(line, sizeof line, "%X eax=%X arg=%X", address, ctx.eax, guest::Arg(ctx, 0));
  }
  g_calls.emplace_back(line);
  ctx.eax = 0;
  guest::Return(ctx);
  return true;
}

void ScreenTest::TearDown() {
  s_standing_in = false;
  FrontendTest::TearDown();
}

// The base SetUp has to come first, because the guest allocations, tracks and tasks made below
// rely on it. The listener is registered before its task is created with that address.
void ScreenTest::SetUp() {
  FrontendTest::SetUp();
  g_calls.clear();
  s_events.clear();
  g_program_task = 0;
  s_standing_in = true;
  RegisterGuest(kListener, Listener);
  CallCdecl(sub_0007BD30, {3, kListener, 4});

  record_ = Take(512);
  centre_track_ = Track({0x40000000});
  other_track_ = Track({0x40000000});
  chosen_track_ = Track({0x40000000});
  guest::Write32(record_ + screen::kCentreTrack, centre_track_);
  guest::Write32(record_ + screen::kOtherTrack, other_track_);
  guest::Write32(record_ + screen::kChosenTrack, chosen_track_);
  // Drum elements, panels and title elements, in the record's order.
  for (uint32_t offset = 0; offset < screen::kChosenTrack; offset += 4) {
    // Each element gets its own track holding only the stop op, so running the tasks does not move
    // it until a test points it at something else.
    const uint32_t task = Make(kText, {0, 0, 8, 12, 2, 0xFFFFFF80});
    Point(task, Track({0x40000000}));
    guest::Write32(record_ + offset, task);
  }
  for (uint32_t i = 0; i < screen::kEntries; ++i) {
    // EntryColour gives each entry a different colour with the same low byte: entry 0 is
    // 0x10203011 and entry 1 is 0x16263611. A mixed-up index therefore shows in a comparison.
    guest::Write32(frontend::drum::kEntryColours + 4 * i, EntryColour(i));
    guest::Write32(frontend::drum::kEntryTexts + 4 * i, 0x300000 + 16 * i);
  }
  SetPads(2);
  Unlock(1, 3);
}

std::string ToHex(uint32_t v) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", v);
  return hex;
}

uint32_t ScreenTest::SoundCount() {
  return static_cast<uint32_t>(Sounds().size());
}

void ScreenTest::WriteEntryBodies() {
  WriteTable(0x888C4, {0x8866A, 0x88675, 0x88684, 0x88693, 0x8869E, 0x886AD, 0x886B9, 0x886C5,
                       0x886D1, 0x88785, 0x887B6});
}

// Ports fill from 0 upwards: with 2, ports 0 and 1 get status 0 and ports 2 and 3 get 0xFFFFFFFF.
void ScreenTest::SetPads(uint32_t connected) {
  for (int port = 0; port < 4; ++port)
    guest::Write32(pads::CurrentSnapshot(port) + pads::snap::kStatus,
                   static_cast<uint32_t>(port) < connected ? 0 : 0xFFFFFFFF);
}

void ScreenTest::Pads(uint32_t pressed, uint32_t repeat, uint32_t held) {
  guest::Write32(frontend::kPadPressed, pressed);
  guest::Write32(frontend::kPadRepeat, repeat);
  guest::Write32(frontend::kPadHeld, held);
}

uint32_t ScreenTest::Frame(X86Function routine) {
  const uint32_t result = Step(routine);
  // The display list is rewound before the tasks draw, so it holds one frame at most and does not
  // grow over a long test.
  guest::Write32(list_ + game::overlay::stream::kCursor, list_start_);
  RunTasks();
  // A press lasts for one Frame only. Step alone leaves the pad words set, so a test that uses it
  // must clear them itself.
  Pads(0);
  return result;
}

std::vector<std::pair<uint32_t, uint32_t>> ScreenTest::Events() const {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  // s_events keeps every message the listener hears; only screen events are returned, in the order
  // they arrived.
  for (const auto& e : s_events)
    if (e.first == frontend::kScreenEvent) out.push_back(e);
  return out;
}

}  // namespace frontend_test
