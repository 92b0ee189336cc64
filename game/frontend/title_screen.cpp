// The title: its start, the 120-frame intro that a start press may cut
// short after six frames, the start wait that opens the save-data flow and
// the main menu or gives up after 300 idle frames, the menu legends, and the
// small script commands of the same group.
#include "game/frontend/neighbours.h"
#include "game/frontend/options/page_input.h"
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/screen_record.h"
#include "game/frontend/screens.h"
#include "game/frontend/ui_anim_element.h"
#include "game/match_setup/setup_block.h"
#include "game/movies/movies.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/script/runner.h"
#include "runtime/cpu/guest_call.h"

using namespace frontend;
using namespace frontend::ui_anim;

namespace {

// Carries the title from its start to the main menu, with kDelay in the record as the countdown
// that links the steps. The title start clears the record's menu and option state, then either
// places the drum at once or loads the intro count. The intro step counts it down or hands a start
// press to the finisher, and the start wait uses the same word as a delay before it takes input.
// These steps report through eax: 1 means call again, 0 means done, and the start wait adds
// 0xFFFFFFFF for giving up.
constexpr uint32_t kIntroFrames = 120;
// Compared with the frames left, not the frames gone: six calls take the count from 120 to 114, so
// the seventh call is the first that can accept a press.
constexpr int32_t kLatestIntroPress = 114;
constexpr uint32_t kIdleLimit = 300;
constexpr uint32_t kMusicStop = 515, kMusicPlay = 512, kMusicTrack = 10;
constexpr uint32_t kPreviewStop = 771;
constexpr uint32_t kIdleMainMode = 4;
constexpr uint32_t kLegendTexture = 105, kLegendLayer = 5;
constexpr uint32_t kProgramName = 0x147978, kProgramPriority = 5;
constexpr uint32_t kOptionPart = 2;
// Kept as a bit pattern because Set stores a raw 32-bit word and would not convert a float.
constexpr uint32_t kBigTitle = 0x40400000;  // 3.0f

// The stop request goes out before the play request for the same track; in the other order the
// stop would follow the new start.
void TitleMusic(X86Context& ctx) {
  Sound(ctx, kMusicStop, kMusicTrack, 0, 0);
  Sound(ctx, kMusicPlay, kMusicTrack, 0, 0);
}

uint32_t Element(uint32_t record, uint32_t offset) {
  return guest::Read32(record + offset);
}

// Only the lowest byte is raised to 255 and the other three keep their values, so 0x80402010
// becomes 0x804020FF.
void Opaque(uint32_t task) {
  Set(task, field::kColour, Get(task, field::kColour) | 0xFF);
}

// An element whose third rectangle value is the image's zero loses its wait.
void EndWaitWithoutRect(uint32_t task) {
  if (guest::ReadF32(task + field::kRect3) == UnsetConstant()) Set(task, field::kWait, 0);
}

void FinishIntro(X86Context& ctx, uint32_t record) {
  for (uint32_t p = 0; p < screen::kPanelCount; ++p) {
    const uint32_t panel = Element(record, screen::kPanels + 4 * p);
    Opaque(panel);
    // With the fade channel left on, the next StepChannels would pull the colour on towards its
    // fade target and undo Opaque.
    ClearBits(panel, field::kChannels, channel::kFade);
    EndWaitWithoutRect(panel);
  }
  for (uint32_t offset : {screen::kTitleA, screen::kTitleB}) {
    const uint32_t title = Element(record, offset);
    Opaque(title);
    // The scale channel goes off as well, or it would move the scale written next towards its own
    // target.
    ClearBits(title, field::kChannels, channel::kFade | channel::kScale);
    Set(title, field::kScale, kBigTitle);
    EndWaitWithoutRect(title);
  }
  const uint32_t stopped = Element(record, screen::kTitleStop);
  SetBits(stopped, field::kFlags, flag::kTrackStopped);
  // These two lose their wait whatever their rectangle value, unlike the panels and titles above.
  for (uint32_t task : {stopped, Element(record, screen::kTitleD)}) {
    Opaque(task);
    Set(task, field::kWait, 0);
    ClearBits(task, field::kChannels, channel::kFade);
  }
  // A zero count makes the intro step return 0 from now on and lets the start wait read the pad on
  // its first call.
  guest::Write32(record + screen::kDelay, 0);
  ScreenEvent(ctx, 1);
  ctx.eax = 0;
  guest::Return(ctx);
}

// Keeps the call order of Sprite in ui_anim_draw.cpp: texture and layer first, then page, position
// and size, with the call without arguments last.
void Legend(X86Context& ctx, uint32_t page, uint32_t x, uint32_t y, uint32_t width) {
  guest::Call(ctx, sub_000B3300, {kLegendTexture, kLegendLayer});
  guest::Call(ctx, sub_000B3360, {page, 0, 0});
  guest::Call(ctx, sub_000B3400, {x, y});
  guest::Call(ctx, sub_000B3440, {width, 16});
  guest::Call(ctx, sub_000B3590);
}

}  // namespace

GUEST_FUNCTION(00085590) {
  const uint32_t record = guest::Arg(ctx, 0);
  guest::Write32(match_setup::kFlags, 1);
  guest::Write32(match_setup::kMode, 1);
  guest::Write32(match_setup::kFollowUp, 2);
  const int32_t remembered = Signed(kRememberedEntry);
  for (uint32_t f :
       {screen::kMenuFlags, screen::kMenuCounter, screen::kDelay, screen::kRepeatDelay,
        screen::kIdleFrames, screen::kOptionFlags, screen::kOptionRow, screen::kOptionSpare,
        screen::kOptionPage, screen::kOptionCountdown, screen::kOptionInputDelay})
    guest::Write32(record + f, 0);
  // The start wait saves the cursor in kRememberedEntry when it gives up, so the same entry is
  // highlighted here again; a negative value selects entry 0.
  guest::Write32(record + screen::kCursor, remembered < 0 ? 0 : static_cast<uint32_t>(remembered));
  // On this path kDelay keeps the 0 written by the loop above, so the intro step is over at its
  // first call.
  if (guest::Read8(kLoaderFlags) & kSkippedIntro) {
    TitleMusic(ctx);
    guest::Call(ctx, sub_00083B70, {}, {.ebx = record});
  } else {
    guest::Write32(record + screen::kDelay, kIntroFrames);
    ScreenEvent(ctx, 0);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00085660) {
  const uint32_t record = guest::Arg(ctx, 0);
  const int32_t delay = Signed(record + screen::kDelay);
  if (delay == 0) {
    ctx.eax = 0;
  } else if (delay <= kLatestIntroPress && (guest::Read32(kPadPressed) & kPadStart)) {
    // The finisher's 0 is passed on, so a press ends this step with the same result as a count
    // that has run down.
    ctx.eax = guest::Call(ctx, sub_00083380, {record, guest::Arg(ctx, 1)});
  } else {
    guest::Write32(record + screen::kDelay, static_cast<uint32_t>(delay - 1));
    ctx.eax = 1;
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00083380) {
  FinishIntro(ctx, guest::Arg(ctx, 0));
}

GUEST_FUNCTION(000856A0) {
  const uint32_t record = guest::Arg(ctx, 0);
  // While the delay runs, neither the pad nor the idle count is touched, so these frames do not
  // bring the give-up closer.
  if (const uint32_t delay = guest::Read32(record + screen::kDelay)) {
    guest::Write32(record + screen::kDelay, delay - 1);
    ctx.eax = 1;
    return guest::Return(ctx);
  }
  const uint32_t idle = guest::Read32(record + screen::kIdleFrames) + 1;
  guest::Write32(record + screen::kIdleFrames, idle);
  if (guest::Read32(kPadPressed) & kPadStart) {
    Sound(ctx, kPreviewStop, 0xFFFFFFFF, kMenuLevel, 0);
    MenuSound(ctx, kConfirmSound);
    guest::Call(ctx, sub_000BD5E0, {1});
    TitleMusic(ctx);
    guest::Call(ctx, sub_000839A0, {}, {.ebx = record});
    ctx.eax = 0;
  } else if (static_cast<int32_t>(idle) > static_cast<int32_t>(kIdleLimit)) {
    // The count is raised before the test, so the 301st idle frame gives up; a press on that same
    // frame still wins because it is tested first.
    guest::Write32(match_setup::kMode, 1);
    guest::Write32(match_setup::kFlags, 1);
    guest::Write32(kMainMode, kIdleMainMode);
    guest::Write32(kRememberedEntry, guest::Read32(record + screen::kCursor));
    ctx.eax = 0xFFFFFFFF;
  } else {
    ctx.eax = 1;
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000832C0) {
  const uint32_t record = guest::Arg(ctx, 0);
  if (guest::Call(ctx, sub_000C46C0) == 0) {
    const bool options_page = guest::Read32(record + screen::kCursor) == 10 &&
                              guest::Read32(record + screen::kOptionPage) == 4;
    // On option page 4 the legends move up and close together: the first spans 282 to 410 and the
    // second starts at 411.
    const uint32_t y = options_page ? 46 : 416;
    Legend(ctx, 11, options_page ? 282 : 128, y, 128);
    Legend(ctx, 12, options_page ? 411 : 360, y, 152);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00083370) {
  guest::Write32(kLeaveWord, 0xFFFFFFFF);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000846E0) {
  guest::Write32(kUiPage, 1);
  guest::Call(ctx, sub_0007E020, {}, {.eax = kOptionPart});
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000846A0) {
  const uint32_t value = guest::Arg(ctx, 0);
  guest::Write32(kUiPage, 0);
  guest::Call(ctx, sub_0007DCA0, {}, {.eax = kOptionPart});
  // A result of 0 means there is no task to take the value; the caller then gets 0, although
  // kUiPage has already changed.
  const uint32_t task = guest::Call(ctx, sub_000DC4C0, {kProgramName, kProgramPriority, 0});
  // The program's first thread finds the value in its register r2.
  if (task != 0) guest::Write32(guest::Read32(task + 24) + 104, value);
  ctx.eax = task;
  guest::Return(ctx);
}
