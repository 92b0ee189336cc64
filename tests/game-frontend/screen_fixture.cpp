#include "tests/game-frontend/screen_fixture.h"

#include <cstdio>

#include "game/pads/pad_driver.h"
#include "game/tasks/tasks.h"

// The modal save-data flow runs its own frame loop; here it only records.
extern "C" void sub_000BD5E0(X86Context& ctx, uint8_t*) {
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
  ctx.eax = frontend_test::g_program_task;
  guest::Return(ctx);
}

// The primitive-group builder: only its arguments are of interest here.
extern "C" void sub_000B5030(X86Context& ctx, uint8_t*) {
  std::string line = "shape";
  char hex[16];
  for (int i = 0; i < 9; ++i) {
    std::snprintf(hex, sizeof hex, " %X", guest::Arg(ctx, i));
    line += hex;
  }
  frontend_test::g_calls.push_back(line);
  guest::Return(ctx);
}

namespace frontend_test {

std::vector<std::string> g_calls;
uint32_t g_program_task = 0;

namespace {

std::vector<std::pair<uint32_t, uint32_t>> s_events;

void Listener(X86Context& ctx, uint8_t*) {
  s_events.emplace_back(guest::Arg(ctx, 1), guest::Read32(frontend::kBroadcastParameter));
  ctx.eax = 0;
  guest::Return(ctx);
}

// The option part routines take eax; the panel closer eax and esi; the
// sub-screen openers eax and one stack argument.
void Recorder(X86Context& ctx, uint8_t*) {
  namespace nb = frontend::neighbour;
  char line[96];
  const uint32_t at = ctx.last_target;
  if (at == nb::kLoadOptionPart || at == nb::kStoreOptionPart) {
    std::snprintf(line, sizeof line, "%X eax=%X", at, ctx.eax);
  } else if (at == nb::kTwoRowPanel) {
    std::snprintf(line, sizeof line, "%X eax=%X esi=%X", at, ctx.eax, ctx.esi);
  } else {
    std::snprintf(line, sizeof line, "%X eax=%X arg=%X", at, ctx.eax, guest::Arg(ctx, 0));
  }
  g_calls.emplace_back(line);
  ctx.eax = 0;
  guest::Return(ctx);
}

constexpr uint32_t kListener = 0x8C200;

}  // namespace

void ScreenTest::SetUp() {
  FrontendTest::SetUp();
  g_calls.clear();
  s_events.clear();
  g_program_task = 0;
  namespace nb = frontend::neighbour;
  for (uint32_t a : {nb::kOptionsOpen, nb::kMusicPageOpen, nb::kUnlockPageOpen, nb::kTwoRowPanel,
                     nb::kLoadOptionPart, nb::kStoreOptionPart})
    RegisterGuest(a, Recorder);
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
    const uint32_t task = Make(kText, {0, 0, 8, 12, 2, 0xFFFFFF80});
    Point(task, Track({0x40000000}));
    guest::Write32(record_ + offset, task);
  }
  for (uint32_t i = 0; i < screen::kEntries; ++i) {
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
  guest::Write32(list_ + game::overlay::stream::kCursor, list_start_);
  RunTasks();
  Pads(0);
  return result;
}

std::vector<std::pair<uint32_t, uint32_t>> ScreenTest::Events() const {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (const auto& e : s_events)
    if (e.first == frontend::kScreenEvent) out.push_back(e);
  return out;
}

}  // namespace frontend_test
