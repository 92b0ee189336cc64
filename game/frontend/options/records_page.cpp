// The records page of the options screen: its builder hides every element
// any view uses and draws the chosen view (three ranking lists drawn here,
// the usage, breakdown and matchup views by their own routines), and its
// enter and leave step slides the page in and out.
//
// Second entries 0x8283D and 0x8288D are the heads of two hide loops:
// 0x8283D with eax = the address of the current slot among the eighteen from
// +312, ecx = the hidden bit and edi = the slots left; 0x8288D with eax = the
// first cell slot of the current row, ecx = the hidden bit and ebx = the
// rows left. The routine's stack is as it found it (the mode its argument).
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/options/records_views.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

GUEST_DECLARE(0005A950);  // (index, kind) -> ranking entry address

using namespace frontend::options;
using namespace frontend::options::records;
namespace field = frontend::ui_anim::field;
namespace channel = frontend::ui_anim::channel;

namespace {

constexpr uint32_t kViewBodies[] = {0x8293A, 0x82A76, 0x82BF4, 0x82CF6, 0x82D0E, 0x82D2E};
constexpr guest::JumpTable kViews{"records views", 0x82D50, kViewBodies};
constexpr uint32_t kViewCount = 6;
constexpr uint32_t kFrames = 20;
constexpr uint32_t kGroup = 18;  // elements of one hidden group

// Ranking lines.
constexpr uint32_t kRankingLines = 10, kEntryBytes = 28;
constexpr uint32_t kLineArguments = 0x95EEE8, kIdArguments = 0x14D8A0, kGlyphs = 0x146308;
constexpr uint32_t kTimeFormat = 0x147958, kOneFormat = 0x147920, kManyFormat = 0x14793C;
constexpr uint32_t kEntryFrames = 12, kEntryCount = 20, kEntryId = 24;

uint32_t Slot(uint32_t record, uint32_t offset) {
  return guest::Read32(record + offset);
}

void HideSlots(uint32_t from, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Hide(guest::Read32(from + 4 * i));
}

// From the eighteen bar slots on, then the cells and the columns.
void HideFromBars(uint32_t record, uint32_t slot) {
  HideSlots(slot, (record + page::kBars + 4 * kGroup - slot) / 4);
  HideSlots(record + page::kCells, page::kCellRows * page::kCellColumns);
  HideSlots(record + page::kColumns, kGroup);
}

void HideAll(uint32_t record) {
  Hide(Slot(record, page::kFirstLine));
  HideSlots(record + page::kFirstLine + 4, kGroup);
  HideFromBars(record, record + page::kBars);
}

void Move(uint32_t element, uint32_t y) {
  guest::Write32(element + field::kY, y);
  guest::Write32(element + field::kMoveFrames, kFrames);
  guest::Write32(element + field::kChannels,
                 guest::Read32(element + field::kChannels) | channel::kEasedMove);
}

void RankingList(X86Context& ctx, uint32_t record, uint32_t kind, bool times, bool slide) {
  const uint32_t first = guest::Call(ctx, sub_0005A950, {0, kind});
  for (uint32_t r = 0; r < kRankingLines; ++r) {
    const uint32_t entry = first + kEntryBytes * r;
    int32_t id = static_cast<int16_t>(guest::Read16(entry + kEntryId));
    if (id < 0 || id >= static_cast<int32_t>(kIds)) id = 0;  // saved data, not an index
    const uint32_t line_argument = guest::Read32(kLineArguments + 4 * r);
    const uint32_t id_argument = guest::Read32(kIdArguments + 4 * static_cast<uint32_t>(id));
    if (times) {
      const int32_t v = static_cast<int32_t>(guest::Read32(entry + kEntryFrames));
      const int32_t s = v / 60;
      int32_t hundredths = ((v - 60 * s) * 100) / 60, minutes = s / 60, seconds = s % 60;
      if (s >= 6000) minutes = 99, seconds = 59, hundredths = 99;
      Format(ctx, Line(r), kTimeFormat,
             {line_argument, entry, id_argument, static_cast<uint32_t>(minutes),
              static_cast<uint32_t>(seconds), static_cast<uint32_t>(hundredths)});
    } else {
      const int32_t c = static_cast<int32_t>(guest::Read32(entry + kEntryCount));
      Format(ctx, Line(r), c < 2 ? kOneFormat : kManyFormat,
             {line_argument, entry, id_argument, static_cast<uint32_t>(c)});
    }
    const int32_t y = 111 + 32 * static_cast<int32_t>(r);
    const uint32_t text = Slot(record, page::kFirstLine + 4 * r);
    PlaceText(text, 64, y + 8, 16, Line(r), kWhite);
    const uint32_t glyph = Slot(record, page::kColumns + 4 * r);
    guest::Write8(glyph + field::kTexture, guest::Read8(kGlyphs + static_cast<uint32_t>(id)));
    guest::Write32(glyph + field::kX, Fixed(384));
    guest::Write32(glyph + field::kY, Fixed(y));
    guest::Write32(glyph + field::kColour, kWhite);
    SetShown(glyph, true);
    if (!slide) continue;
    guest::Write32(text + field::kTargetY, Fixed(y + 8));
    Move(text, Fixed(544));
    guest::Write32(glyph + field::kTargetX, Fixed(384));
    guest::Write32(glyph + field::kTargetY, Fixed(y));
    const int32_t height = static_cast<int32_t>(guest::Read32(glyph + field::kHeight));
    Move(glyph, Fixed(480 + 4 * height));
  }
}

// Draws the view the working copy chooses; false when the view table named
// someone else's code, which ran in place of the rest.
bool DrawView(X86Context& ctx, uint32_t record, uint32_t mode) {
  const uint32_t view = static_cast<uint32_t>(Word16(work::kRecordsView));
  if (view >= kViewCount) return true;
  const uint32_t subject = static_cast<uint32_t>(Word16(work::kSubject));
  switch (kViews.Case(view)) {
    case 0:
      RankingList(ctx, record, 0, true, false);
      return true;
    case 1:
      RankingList(ctx, record, 3, true, mode == 1);
      return true;
    case 2:
      RankingList(ctx, record, 2, false, false);
      return true;
    case 3:
      guest::Call(ctx, sub_00081ED0, {record, mode});
      return true;
    case 4:
      guest::Call(ctx, sub_00082490, {record, subject, mode});
      return true;
    case 5:
      guest::Call(ctx, sub_00081710, {record, subject, mode});
      return true;
    default:
      kViews.Jump(ctx, view);
      return false;
  }
}

void Finish(X86Context& ctx) {
  ctx.eax = 0;
  guest::Return(ctx);
}

// Below the bottom edge, by the element's own height, with `bits` added to
// its channels over `frames` frames.
void SendDown(uint32_t element, uint32_t bits, uint32_t frames) {
  const int32_t height = static_cast<int32_t>(guest::Read32(element + field::kHeight));
  guest::Write32(element + field::kTargetX, guest::Read32(element + field::kX));
  guest::Write32(element + field::kTargetY, Fixed(480 + 4 * height));
  guest::Write32(element + field::kChannels, guest::Read32(element + field::kChannels) | bits);
  guest::Write32(element + field::kMoveFrames, frames);
}

void SendSlotsDown(uint32_t slot, uint32_t count, uint32_t bits, uint32_t frames) {
  for (uint32_t i = 0; i < count; ++i) SendDown(guest::Read32(slot + 4 * i), bits, frames);
}

// The columns and the panel close the leave step.
void FinishLeaving(uint32_t record, uint32_t bits, uint32_t frames) {
  SendSlotsDown(record + page::kColumns, kGroup, bits, frames);
  const uint32_t panel = Slot(record, page::kPanel);
  guest::Write32(panel + field::kTargetColour, 0x80);
  guest::Write32(panel + field::kFadeFrames, frames);
  guest::Write32(panel + field::kChannels,
                 guest::Read32(panel + field::kChannels) | channel::kFade);
}

void Leave(uint32_t record) {
  SendSlotsDown(record + page::kRows, page::kRowSlots, channel::kEasedMove, kFrames);
  SendSlotsDown(record + page::kBars, kGroup, channel::kEasedMove, kFrames);
  SendSlotsDown(record + page::kCells, page::kCellRows * page::kCellColumns, channel::kEasedMove,
                kFrames);
  FinishLeaving(record, channel::kEasedMove, kFrames);
}

void Enter(X86Context& ctx, uint32_t record) {
  for (uint32_t s = 0; s < page::kRowSlots; ++s) {
    const uint32_t e = Slot(record, page::kRows + 4 * s);
    Hide(e);
    guest::Write32(e + field::kColour, 0);
  }
  auto slide_in = [&](uint32_t e, uint32_t size, int32_t y, int32_t target_y, uint32_t colour) {
    guest::Write32(e + field::kWidth, size);
    guest::Write32(e + field::kHeight, size);
    guest::Write32(e + field::kX, Fixed(32));
    guest::Write32(e + field::kTargetX, Fixed(32));
    guest::Write32(e + field::kTargetY, Fixed(target_y));
    guest::Write32(e + field::kColour, colour);
    Move(e, Fixed(y));
  };
  const uint32_t title = Slot(record, page::kRows);
  slide_in(title, 22, 568, 32, kTitleBlue);
  SetShown(title, true);
  const int32_t cursor = static_cast<int32_t>(guest::Read32(record + page::kCursorRow));
  for (int32_t v = 1; v <= 3; ++v) {
    const uint32_t e = Slot(record, page::kRows + 4 * static_cast<uint32_t>(v));
    slide_in(e, 18, 552, 48 + 18 * v, v == cursor ? kOrange : kGrey);
    SetShown(e, v != 2);
  }
  for (uint32_t i = 0; i < kGroup; ++i) {
    const uint32_t bar = Slot(record, page::kBars + 4 * i);
    guest::Write32(bar + field::kTargetX, guest::Read32(bar + field::kX));
    Hide(bar);
    guest::Write32(bar + field::kWidth, 0);
  }
  const uint32_t panel = Slot(record, page::kPanel);
  guest::Write32(panel + field::kTargetColour, 0);
  guest::Write32(panel + field::kFadeFrames, kFrames);
  guest::Write32(panel + field::kChannels,
                 guest::Read32(panel + field::kChannels) | channel::kFade);
  guest::Call(ctx, sub_0007E540, {record}, {.eax = 4, .ecx = 0, .edx = 0});
  guest::Call(ctx, sub_00082800, {1}, {.eax = record});
}

}  // namespace

// eax = ScreenRecord; (mode): the chosen view, sliding in with mode 1 on
// the fourth-kind list.
GUEST_FUNCTION(00082800) {
  const uint32_t record = ctx.eax, mode = guest::Arg(ctx, 0);
  HideAll(record);
  if (DrawView(ctx, record, mode)) Finish(ctx);
}

GUEST_FUNCTION(0008283D) {
  const uint32_t slot = ctx.eax, left = ctx.edi;
  const uint32_t record = slot - page::kBars - 4 * (kGroup - left);
  HideFromBars(record, slot);
  if (DrawView(ctx, record, guest::Arg(ctx, 0))) Finish(ctx);
}

GUEST_FUNCTION(0008288D) {
  const uint32_t slot = ctx.eax, rows = ctx.ebx;
  const uint32_t record = slot - page::kCells - 4 * page::kCellColumns * (page::kCellRows - rows);
  HideSlots(slot, page::kCellColumns * rows);
  HideSlots(record + page::kColumns, kGroup);
  if (DrawView(ctx, record, guest::Arg(ctx, 0))) Finish(ctx);
}

// eax = 0 leave, 1 enter, else delay only; ebx = ScreenRecord.
GUEST_FUNCTION(00082D70) {
  const uint32_t record = ctx.ebx;
  if (ctx.eax == 0) Leave(record);
  if (ctx.eax == 1) Enter(ctx, record);
  guest::Write32(record + page::kCountdown, kFrames);
  Finish(ctx);
}

// The leave step's cell loop: ecx = the next cell slot, edx = the cells
// left in its row, the rows left (this one included) in the fourth word of
// the routine's frame, edi = the channel bits, esi = the frames, ebx = the
// ScreenRecord. The frame is the four words at esp with the return address
// after them.
GUEST_FUNCTION(00082F4D) {
  constexpr uint32_t kFrameWords = 4;
  const uint32_t record = ctx.ebx, bits = ctx.edi, frames = ctx.esi;
  uint32_t slot = ctx.ecx, left = ctx.edx;
  for (uint32_t rows = guest::Read32(ctx.esp + 12); rows > 0; --rows) {
    SendSlotsDown(slot, left, bits, frames);
    slot += 4 * left;
    left = page::kCellColumns;
  }
  FinishLeaving(record, bits, frames);
  guest::Write32(record + page::kCountdown, frames);
  ctx.esp += 4 * kFrameWords;
  Finish(ctx);
}
