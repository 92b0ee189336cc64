// The two option pages of the diagnostic pause menu: tasks that run their own
// menu while the pause menu is frozen and unfreeze it when the pause button
// is pressed. Both share one head: +0 menu record (+12 the parent menu
// record), +28 state, +32 result.
#include "game/pause_menus/option_pages.h"

#include <atomic>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace pause_menus;

namespace {

constexpr uint32_t kPagePriority = 10;
constexpr uint32_t kResult = 32;

std::atomic<uint32_t> s_no_page_logged{0};

struct Page {
  uint32_t handler, size, procedure;
  uint8_t items;
  StateTables states;
  void (*load)(uint32_t data);
};

constexpr uint32_t kDisplayBodies[] = {0x57B60, 0x57BC0, 0x57BF6, 0x57BFD, 0x57C2C};
constexpr uint32_t kGameBodies[] = {0x55520, 0x555CD, 0x55603, 0x5560A, 0x5563A};
enum { kInit, kMain, kEnd, kEndToo, kIdle };

void LoadDisplayOptions(uint32_t data) {
  SetHalf(data + 36, static_cast<int16_t>(guest::Read32(0x9BFAA0)));
  SetHalf(data + 38, static_cast<int16_t>(guest::Read32(0x9BFAA4)));
  SetHalf(data + 40, static_cast<int16_t>(guest::Read32(0x9BFAA8)));
  SetHalf(data + 42, 0);
  SetHalf(data + 44, static_cast<int16_t>(guest::Read32(0x9BFAD4)));
  SetHalf(data + 46, static_cast<int16_t>(guest::Read32(0x9BFAD8)));
}

const Page kDisplayPage{0x57B30,
                        48,
                        0x55140,
                        6,
                        {0x57C48, {"display options page states", 0x57C34, kDisplayBodies}},
                        LoadDisplayOptions};
const Page kGamePage{
    0x554F0,        64, 0x53B30, 13, {0x55654, {"game options page states", 0x55640, kGameBodies}},
    LoadGameOptions};

void Create(X86Context& ctx, const Page& page) {
  const uint32_t parent = guest::Arg(ctx, 0);
  const uint32_t data = guest::Call(ctx, sub_0007BCE0, {kPagePriority, page.handler, page.size});
  if (data == 0) {
    // Without a page the pause menu must not stay frozen waiting for it.
    if (logx::FirstFew(s_no_page_logged, 1))
      logx::Write(logx::kError, "pause menu: no task for an option page");
    if (parent) SetMenuState(parent, 0);
  } else {
    guest::Write32(data + kStateOffset, 0);
    guest::Write32(data + menu::kParent, parent);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

void Run(X86Context& ctx, const Page& page) {
  const uint32_t data = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (guest::Arg(ctx, 1) != 0) return guest::Return(ctx);
  const uint32_t state = guest::Read32(data + kStateOffset);
  if (state > kLastDispatched) return guest::Return(ctx);
  uint32_t entry = 0;
  switch (page.states.Select(state, entry)) {
    case kInit:
      guest::Call(ctx, sub_0007A450, {data, page.procedure, page.items});
      guest::Write32(data + kResult, 0);
      guest::Write8(data + menu::kStyle, 1);
      guest::Write32(data + menu::kOwner, data);
      page.load(data);
      guest::Write32(data + kStateOffset, state + 1);
      break;
    case kMain:
      if (guest::Read32(pads::combined::kPressed) & kPauseButton) {
        PostSound(ctx, kConfirmSound);
        guest::Write32(data + kStateOffset, kFinishing);
        guest::Write32(data + kResult, 0);
      }
      guest::Call(ctx, sub_0007AA00, {data});
      break;
    case kEnd:
    case kEndToo: {
      guest::Write32(data + kStateOffset, kEnded);
      guest::Write32(kEventCounter, guest::Read32(kEventCounter) + 1);
      guest::Write32(kPageWord, guest::Read32(data + kResult));
      if (const uint32_t parent = guest::Read32(data + menu::kParent)) SetMenuState(parent, 0);
      guest::Call(ctx, sub_0007C010, {data});
      break;
    }
    case kIdle:
      break;
    default:
      return page.states.blocks.Jump(ctx, entry);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

// (parent menu record) -> 0: the display options page at the head of its
// priority.
GUEST_FUNCTION(00058520) {
  Create(ctx, kDisplayPage);
}

// (parent menu record) -> 0: the game options page.
GUEST_FUNCTION(00057D40) {
  Create(ctx, kGamePage);
}

// (data, message) -> 0: the display options page's task.
GUEST_FUNCTION(00057B30) {
  Run(ctx, kDisplayPage);
}

// (data, message) -> 0: the game options page's task.
GUEST_FUNCTION(000554F0) {
  Run(ctx, kGamePage);
}
