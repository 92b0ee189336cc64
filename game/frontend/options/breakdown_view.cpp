// The breakdown view of the records page: the subject id against every
// other shown id, each line with the subject's share of the counts between
// the two and both counts, and a bar beside it showing the share.
//
// Second entry 0x824F9, the head of the column loop that exchanges ids 11
// and 12 while the view is built: eax = the current word pair, edx = the
// records left; the routine's frame is the 900-byte view at esp, its return
// address at esp + 900 and its arguments (ScreenRecord, subject) above.
#include <algorithm>

#include "game/frontend/options/records_views.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

using namespace frontend::options;
using namespace frontend::options::records;
namespace field = frontend::ui_anim::field;

namespace {

constexpr uint32_t kTitleFormat = 0x1478FC, kLineFormat = 0x1478D8;
constexpr uint32_t kBarScale = 0x142AE4;
constexpr uint32_t kShownCount = 9999;
// Bar element fields beyond the common ones: its length and the floats its
// shape is drawn from.
constexpr uint32_t kBarLength = 104;
constexpr uint32_t kBarShare = 188, kBarShareTarget = 196, kBarOne = 200, kBarOneTarget = 208;
constexpr uint32_t kBarZeros[] = {180, 184, 192, 204};
constexpr uint32_t kBarChannels = 0x60;

void Bar(const X86Context& ctx, uint32_t bar, int32_t y, uint32_t q, uint32_t r, uint32_t p) {
  const float f = static_cast<float>(
      x87::Round(ctx, static_cast<double>(p) * static_cast<double>(guest::ReadF32(kBarScale))));
  guest::Write32(bar + field::kX, Fixed(160));
  guest::Write32(bar + field::kY, Fixed(y));
  guest::Write32(bar + kBarLength, 2 * (r >= 5 ? q + 1 : q));
  guest::WriteF32(bar + kBarShare, f);
  guest::WriteF32(bar + kBarShareTarget, f);
  guest::WriteF32(bar + kBarOne, 1.0f);
  guest::WriteF32(bar + kBarOneTarget, 1.0f);
  guest::Write32(bar + field::kTargetHeight, guest::Read32(bar + field::kHeight));
  for (uint32_t z : kBarZeros) guest::WriteF32(bar + z, 0.0f);
  guest::Write32(bar + field::kChannels, guest::Read32(bar + field::kChannels) | kBarChannels);
  guest::Write32(bar + field::kColour, kWhite);
  guest::Write32(bar + field::kSizeFrames, 4);
  guest::Write32(bar + field::kCoordFrames, 4);
  SetShown(bar, true);
}

void Draw(X86Context& ctx, uint32_t view, uint32_t record, uint32_t subject) {
  const int32_t pitch = Pitch();
  Format(ctx, Line(0), kTitleFormat, {});
  PlaceText(guest::Read32(record + page::kFirstLine), 48, kFirstRowY, 16, Line(0), kViewGreen);
  int32_t row = 1;
  for (uint32_t i = 1; i < kIds; ++i) {
    if (!Shown(i)) continue;
    const uint32_t a = Against(view, subject, i), b = Against(view, i, subject), t = a + b;
    const uint32_t p = a * 1000 / (t == 0 ? 1 : t), q = p / 10, r = p % 10;
    Format(ctx, Line(i), kLineFormat,
           {Name(i), q, r, std::min(a, kShownCount), std::min(b, kShownCount)});
    const int32_t y = kFirstRowY + row * pitch;
    PlaceText(guest::Read32(record + page::kFirstLine + 4 * i), 32, y, 16, Line(i),
              i == subject ? kOrange
              : t > 0      ? kWhite
                           : kGrey);
    Bar(ctx, guest::Read32(record + page::kBars + 4 * i), y + 2, q, r, p);
    ++row;
  }
}

}  // namespace

// (ScreenRecord, subject, mode) -> 0.
GUEST_FUNCTION(00082490) {
  RunView(ctx, Draw);
}

GUEST_FUNCTION(000824F9) {
  const uint32_t view = ctx.esp;
  FinishStatsView(view, ctx.eax, ctx.edx);
  const uint32_t record = guest::Read32(view + stats_view::kSize + 4);
  Draw(ctx, view, record, guest::Read32(view + stats_view::kSize + 8));
  LeaveViewFrame(ctx);
}
