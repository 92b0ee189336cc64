// The value texts of the option pages: every row item of a page is pointed
// at the text of its working-copy value. Each page keeps its texts in one
// table of the game image, a fixed stride per row and one address per value;
// values index it unchecked (the stepper keeps them in range). The sound
// page shows prepared 128-byte texts, three of which are formatted here.
//
// Second entry 0x7E97A, the sound page's row loop: eax = first row, edx =
// the row whose item gets the target y in ebx; the routine's frame holds
// the nine rows' text numbers (32-bit, esp + 4 i) below the return address
// at esp + 36, the ScreenRecord above it.
#include "game/frontend/options/option_records.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/printf.h"

using namespace frontend::options;
namespace field = frontend::ui_anim::field;

namespace {

constexpr uint32_t kBodies[] = {0x7E55B, 0x7E5E9, 0x7E76F, 0x7E8EC, 0x7E9B8,
                                0x7EA88, 0x7EE08, 0x7EB7A, 0x7EC20};
constexpr guest::JumpTable kPages{"option page texts", 0x7EE14, kBodies};
constexpr uint32_t kPageCount = 10;

// A page whose row r shows [base + stride r + 4 value]; a row without a
// working word shows value 0.
struct PageTexts {
  uint32_t base, stride, rows;
  uint32_t words[10];
  int32_t title_y;
};
constexpr PageTexts kMenu{0x955204, 4, 7, {}, 48};
constexpr PageTexts kGeneral{
    0x955220,
    32,
    8,
    {0, work::kGeneral, work::kLevelPair, work::kGeneral54, work::kLevelSecond, work::kRoundsFlag},
    48};
constexpr PageTexts kRecords{0x95DBC0, 72, 4, {0, work::kRecordsView, work::kSubject}, 43};
constexpr PageTexts kLeave{0x95DCE0, 8, 5, {0, work::kSaveOnLeave}, 48};
constexpr PageTexts kPage8{0x95DD08, 84, 3, {0, work::kPage8Value}, 48};
constexpr PageTexts kUnlocks{
    0x95DE08,
    16,
    10,
    {0, work::kOptionSwitch, work::kChoices, work::kChoices + 2, work::kChoices + 4,
     work::kChoices + 6, work::kChoices + 8, work::kChoices + 10, work::kChoices + 12},
    48};

void SetText(uint32_t item, uint32_t text) {
  guest::Write32(item + field::kText, text);
}

void ShowPage(uint32_t record, uint32_t first_item, const PageTexts& p) {
  for (uint32_t r = 0; r < p.rows; ++r) {
    const int32_t v = p.words[r] != 0 ? Word16(p.words[r]) : 0;
    const uint32_t item = guest::Read32(record + first_item + 4 * r);
    SetText(item, guest::Read32(p.base + p.stride * r + 4 * static_cast<uint32_t>(v)));
  }
  guest::Write32(guest::Read32(record + first_item) + field::kTargetY, Fixed(p.title_y));
}

// Page 2: column c of the controller settings record, port c's words.
void ShowButtons(uint32_t column, uint32_t port_menu_record) {
  constexpr uint32_t kTexts = 0x955320, kRowStride = 32;
  if (column > 1) return;
  for (uint32_t r = 0; r < port_menu::kRowCount; ++r) {
    int32_t v = 0;
    if (r <= 1) v = static_cast<int32_t>(column);
    if (r >= 2 && r <= 8) v = Word16(work::Button(column, r - 2));
    if (r == 10) v = Word16(work::Button(column, 0) + work::kVibration);
    const uint32_t item =
        guest::Read32(port_menu_record + port_menu::kColumnBytes * column + 4 * r);
    SetText(item, guest::Read32(kTexts + kRowStride * r + 4 * static_cast<uint32_t>(v)));
    if (column != 0) continue;
    if (r == 0) {
      guest::Write32(item + field::kTargetY, Fixed(43));
      guest::Write32(item + field::kWidth, 18);
      guest::Write32(item + field::kHeight, 18);
    }
    if (r == 9 || r == 11 || r == 12) guest::Write32(item + field::kTargetX, Fixed(34));
  }
}

constexpr uint32_t kSoundTexts = 0x9554C0, kSoundTextBytes = 128, kSoundTextsPerRow = 30;
constexpr uint32_t kSoundRows = 9;

uint32_t SoundText(uint32_t row, uint32_t k) {
  return kSoundTexts + kSoundTextBytes * (kSoundTextsPerRow * row + k);
}

void SoundRows(uint32_t record, uint32_t first, uint32_t title_row, uint32_t title_y,
               const uint32_t* k) {
  for (uint32_t r = first; r < kSoundRows; ++r)
    SetText(guest::Read32(record + page::kRows + 4 * r), SoundText(r, k[r]));
  guest::Write32(guest::Read32(record + page::kRows + 4 * title_row) + field::kTargetY, title_y);
}

void ShowSound(X86Context& ctx, uint32_t record) {
  auto format = [&](uint32_t buffer, uint32_t format, int32_t value) {
    guest::Call(ctx, sub_000E3B06, {buffer, format, static_cast<uint32_t>(value)});
  };
  format(SoundText(1, 0), 0x1475C0, Word16(work::kVolumeA));
  format(SoundText(2, 0), 0x1475A4, Word16(work::kVolumeB));
  format(SoundText(6, 0), 0x147588, Word16(work::kSoundPrinted) + 1);
  uint32_t k[kSoundRows] = {};
  k[5] = k[6] = static_cast<uint32_t>(Word16(work::kSoundShown1));
  k[7] = static_cast<uint32_t>(Word16(work::kSoundBank));
  SoundRows(record, 0, 0, Fixed(48), k);
}

}  // namespace

// eax = page, (ScreenRecord); page 2: ecx = column, edx = PortMenuRecord.
GUEST_FUNCTION(0007E540) {
  const uint32_t page_number = ctx.eax, record = guest::Arg(ctx, 0);
  if (page_number >= kPageCount) return guest::Return(ctx);
  const int c = kPages.Case(page_number);
  switch (c) {
    case 0:
      ShowPage(record, page::kMenuRows, kMenu);
      break;
    case 1:
      ShowPage(record, page::kRows, kGeneral);
      break;
    case 2:
      ShowButtons(ctx.ecx, ctx.edx);
      break;
    case 3:
      ShowSound(ctx, record);
      break;
    case 4:
      ShowPage(record, page::kRows, kRecords);
      break;
    case 5:
      ShowPage(record, page::kRows, kLeave);
      break;
    case 6:
      break;
    case 7:
      ShowPage(record, page::kRows, kPage8);
      break;
    case 8:
      ShowPage(record, page::kRows, kUnlocks);
      break;
    default:
      return kPages.Jump(ctx, page_number);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0007E97A) {
  constexpr uint32_t kFrame = 4 * kSoundRows;
  uint32_t k[kSoundRows];
  for (uint32_t r = 0; r < kSoundRows; ++r) k[r] = guest::Read32(ctx.esp + 4 * r);
  const uint32_t record = guest::Read32(ctx.esp + kFrame + 4);
  if (ctx.eax < kSoundRows && ctx.edx < kSoundRows) SoundRows(record, ctx.eax, ctx.edx, ctx.ebx, k);
  ctx.esp += kFrame;
  guest::Return(ctx);
}

// The page-8 body as the routine's own entry: (ScreenRecord).
GUEST_FUNCTION(0007EB98) {
  ShowPage(guest::Arg(ctx, 0), page::kRows, kPage8);
  guest::Return(ctx);
}
