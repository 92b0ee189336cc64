// The text-column selection screen's set-up: the record's lists, the
// remembered choices of earlier screens (written with their first values
// on the first set-up after start) and each port's kind, cursor and
// variant.
//
// Second entry 0x5D76A, the head of the list A search: the guest stack as
// the set-up found it (return address, R, value), esi = R; it goes on with
// the list A cursor and the rest of the set-up.
#include "game/match_setup/stage_sequences.h"

using namespace match_setup;
namespace rs = ring_menu::state;
namespace ts = match_setup::text_screen;

namespace {

constexpr int32_t kRememberedCodes[] = {17, 11, 0, 0};
constexpr int32_t kRememberedVariants[] = {0, 1, 1, 1};
constexpr int32_t kMultiPickMode = 8, kLedMode = 4, kLedMode7 = 7;

// Kinds of the text screen.
constexpr int32_t kDeciding = 0x01, kMadeFor = 0x02, kLedBy = 0x04, kLedBy7 = 0x08,
                  kMultiPick = 0x10;

int32_t ListBIndex(X86Context& ctx, uint32_t record, int32_t code) {
  return static_cast<int32_t>(
      guest::Call(ctx, sub_0005D690, {}, {.ecx = record, .edx = static_cast<uint32_t>(code)}));
}

void RememberFirstValues() {
  for (uint32_t p = 0; p < kPortRecords; ++p) {
    SetWord(ts::kRememberedB + 4 * p, kRememberedCodes[p]);
    SetWord(ts::kRememberedVariant + 4 * p, kRememberedVariants[p]);
    for (uint32_t k = 0; k < rs::kPicksPerPort; ++k) {
      SetWord(ts::kRememberedPicks + kPickRow * p + 4 * k, 0);
      SetWord(ts::kRememberedPickVariants + kPickRow * p + 4 * k, p == 0 ? 0 : 1);
    }
  }
  SetWord(ts::kRememberedA, 0);
}

void SetUpPort(X86Context& ctx, uint32_t r, uint32_t p) {
  if (!StartPortChoice(r, p)) return;
  const uint32_t record = PortRecord(p);
  const int32_t mode = Word(kMode);
  int32_t kind = 0, cursor_code = 0, variant = 0;
  if (StateOf(record) == kPlaying) {
    kind = kDeciding;
    cursor_code = Word(ts::kRememberedB + 4 * p);
    variant = Word(ts::kRememberedVariant + 4 * p);
    SetScreenWord(r, rs::kHold, p, kPicking);
    if ((PortFlags(record) & port_flag::kPickConfirmed) != 0) {
      SetScreenWord(r, rs::kHold, p, kConfirmed);
      SetWord(r + rs::kDrivingPort, static_cast<int32_t>(p));
    }
    if (mode == kMultiPickMode) {
      kind = kMultiPick;
      cursor_code = Word(ts::kRememberedPicks + kPickRow * p);
      variant = Word(ts::kRememberedPickVariants + kPickRow * p);
    }
  } else if (mode == kLedMode || mode == kLedMode7) {
    kind = mode == kLedMode ? kLedBy : kLedBy7;
    cursor_code = Word(ts::kRememberedB + 4 * p);
    variant = Word(ts::kRememberedVariant + 4 * p);
  } else {
    kind = kMadeFor;
    cursor_code = Word(kOpponentIdentity);
    variant = Word(kOpponentVariant);
  }
  SetScreenWord(r, rs::kParticipation, p, kind);
  SetScreenWord(r, rs::kCursor, p, ListBIndex(ctx, r, cursor_code));
  SetScreenWord(r, rs::kToggle, p, variant);
}

// From the list A cursor on.
void FinishSetUp(X86Context& ctx, uint32_t r) {
  const uint32_t list_a = guest::Read32(r + rs::kPages);
  const int32_t remembered = Word(ts::kRememberedA);
  int32_t cursor = 0;
  for (uint32_t i = 0; i < ts::kListACount; ++i) {
    if (static_cast<int32_t>(guest::Read32(list_a + 4 * i) & kCodeMask) == remembered) {
      cursor = static_cast<int32_t>(i);
      break;
    }
  }
  SetWord(r + rs::kCurrentPage, cursor);
  SetWord(r + rs::kAcceptedPages, 0);
  SetWord(r + rs::kDrivingPort, -1);
  const int32_t ports = PortCount();
  for (int32_t p = 0; p < ports; ++p) SetUpPort(ctx, r, static_cast<uint32_t>(p));
  SetWord(kEventId, 0);
  SetWord(kGamePhase, 0);
  guest::Write32(r + rs::kFlags, guest::Read32(r + rs::kFlags) | screen_flag::kSetUp);
  ctx.eax = 0;
}

}  // namespace

// ecx = R, edx = code -> eax = the first of 18 list B items with that code
// (0 when none), ecx = that item's address.
GUEST_FUNCTION(0005D690) {
  const uint32_t list = guest::Read32(ctx.ecx + rs::kEntryArray);
  const uint32_t code = ctx.edx;
  uint32_t i = 0;
  while (i < kListBSearched && (guest::Read32(list + 4 * i) & kCodeMask) != code) ++i;
  ctx.ecx = list + 4 * i;
  ctx.eax = i < kListBSearched ? i : 0;
  guest::Return(ctx);
}

// (R, ignored) -> 0.
GUEST_FUNCTION(0005D6B0) {
  const uint32_t r = guest::Arg(ctx, 0);
  if (Word(ts::kRememberedA) < 0) RememberFirstValues();
  SetWord(r + rs::kFlags, 0);
  SetWord(r + rs::kCleared, 0);
  SetWord(r + rs::kStep, 0);
  guest::Write32(r + rs::kPages, ts::kListA);
  guest::Write32(r + rs::kEntryArray, ts::kListB);
  guest::Write32(r + rs::kPageCount, ts::kListACount);
  guest::Write32(r + rs::kEntryCount, ts::kListBCount);
  FinishSetUp(ctx, r);
  guest::Return(ctx);
}

GUEST_FUNCTION(0005D76A) {
  FinishSetUp(ctx, ctx.esi);
  guest::Return(ctx);
}
