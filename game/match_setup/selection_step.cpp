// The text-column selection screen's per-frame step: cancel, the ports'
// cursors and confirmations, the random slot, one port's choice made for
// it, and the leader's list A choice. Confirmed choices go into the
// PortRecords and the remembered choices of the next screen.
//
// A list with no eligible item refuses the random slot (refusal sound, not
// confirmed) instead of walking for ever.
//
// Second entries into the refresh's port loop, with the guest stack as the
// refresh found it (return address, R) and esi = R, edi = the port:
// 0x5D9CD tests that port and goes on; 0x5D9FD turns that port into a
// choosing port without the tests and goes on with the next one.
#include <algorithm>

#include "game/match_setup/neighbours.h"
#include "game/match_setup/stage_sequences.h"
#include "game/pads/pad_words.h"

using namespace match_setup;
namespace rs = ring_menu::state;
namespace ts = match_setup::text_screen;
namespace snd = match_setup::selection_sound;

namespace {

constexpr int32_t kNoCancelMode = 2, kChecksOutModes[] = {2, 5, 6};
constexpr uint32_t kCancelPress = 0x2000;
constexpr uint32_t kStepBack = 0x10001, kStepOn = 0x20002;
constexpr uint32_t kConfirmFirst = 0x100, kConfirmSecond = 0x200, kConfirmA = 0x300;
constexpr uint32_t kSteeringHeld = 0xF000F;
constexpr int32_t kDeciding = 0x01, kMadeFor = 0x02, kLedBy = 0x04, kLedBy7 = 0x08,
                  kMultiPick = 0x10, kSteered = 0x20;

int32_t Kind(uint32_t r, uint32_t p) {
  return ScreenWord(r, rs::kParticipation, p);
}
int32_t Choice(uint32_t r, uint32_t p) {
  return ScreenWord(r, rs::kHold, p);
}
uint32_t Item(uint32_t list, int32_t index) {
  return guest::Read32(list + 4 * static_cast<uint32_t>(index));
}
uint32_t ListB(uint32_t r) {
  return guest::Read32(r + rs::kEntryArray);
}
uint32_t ListA(uint32_t r) {
  return guest::Read32(r + rs::kPages);
}
int32_t CodeAtCursor(uint32_t r, uint32_t p) {
  return static_cast<int32_t>(Item(ListB(r), ScreenWord(r, rs::kCursor, p)) & kCodeMask);
}
void Sound(X86Context& ctx, uint32_t parameter, uint32_t delay = 0) {
  guest::Call(ctx, sub_000C2CF0, {kMenuSound, parameter, kSoundLevel, delay});
}
int32_t Negated(int32_t v) {
  return v == 0 ? 1 : 0;
}
void Lead(uint32_t r, uint32_t p) {
  if (Word(r + rs::kDrivingPort) == -1) SetWord(r + rs::kDrivingPort, static_cast<int32_t>(p));
}
int32_t ListBIndex(X86Context& ctx, uint32_t r, int32_t code) {
  return static_cast<int32_t>(
      guest::Call(ctx, sub_0005D690, {}, {.ecx = r, .edx = static_cast<uint32_t>(code)}));
}

// The first confirmed port (in port order) that holds `code` with `variant`.
bool HeldByAnother(uint32_t r, int32_t code, int32_t variant) {
  const int32_t ports = PortCount();
  for (int32_t q = 0; q < ports; ++q) {
    const uint32_t u = static_cast<uint32_t>(q);
    if (Kind(r, u) != 0 && Choice(r, u) == kConfirmed && CodeAtCursor(r, u) == code &&
        ScreenWord(r, rs::kToggle, u) == variant)
      return true;
  }
  return false;
}

// Moves `cursor` on the steering port's repeat word over `count` items.
void StepCursor(X86Context& ctx, uint32_t cursor, int32_t count, uint32_t repeat) {
  int32_t c = Word(cursor);
  if ((repeat & kStepBack) != 0) {
    Sound(ctx, snd::kStep);
    --c;
  }
  if ((repeat & kStepOn) != 0) {
    Sound(ctx, snd::kStep);
    ++c;
  }
  if (c < 0) c = count - 1;
  if (c >= count) c = 0;
  SetWord(cursor, c);
}

// The random slot's walk: counts eligible items from index 0 round the list
// and stops at the one counted `target`; -1 when no item is eligible.
template <typename Eligible>
int32_t RandomWalk(int32_t count, uint32_t target, Eligible eligible) {
  bool any = false;
  for (int32_t i = 0; i < count && !any; ++i) any = eligible(i);
  if (!any) return -1;
  uint32_t seen = 0;
  for (int32_t i = 0;; i = (i + 1) % count) {
    if (!eligible(i)) continue;
    if (seen == target) return i;
    ++seen;
  }
}

void BecomeChoosing(uint32_t r, uint32_t p, X86Context& ctx) {
  SetScreenWord(r, rs::kParticipation, p, kDeciding);
  SetScreenWord(r, rs::kHold, p, kPicking);
  SetScreenWord(r, rs::kCursor, p, ListBIndex(ctx, r, Word(ts::kRememberedB + 4 * p)));
  SetScreenWord(r, rs::kToggle, p, Word(ts::kRememberedVariant + 4 * p));
}

void RefreshFrom(X86Context& ctx, uint32_t r, int32_t first, bool skip_tests) {
  const int32_t ports = PortCount();
  for (int32_t p = first; p < ports; ++p) {
    const uint32_t u = static_cast<uint32_t>(p);
    const uint32_t record = PortRecord(u);
    const bool turns =
        Active(record) && (Kind(r, u) & kMadeFor) != 0 && StateOf(record) == kPlaying;
    if (turns || (skip_tests && p == first)) BecomeChoosing(r, u, ctx);
  }
}

}  // namespace

// (R) -> nothing: ports whose PortRecord now decides start choosing.
GUEST_FUNCTION(0005D9B0) {
  RefreshFrom(ctx, guest::Arg(ctx, 0), 0, false);
  guest::Return(ctx);
}
GUEST_FUNCTION(0005D9CD) {
  RefreshFrom(ctx, ctx.esi, static_cast<int32_t>(ctx.edi), false);
  guest::Return(ctx);
}
GUEST_FUNCTION(0005D9FD) {
  RefreshFrom(ctx, ctx.esi, static_cast<int32_t>(ctx.edi), true);
  guest::Return(ctx);
}

// eax = R, edx = p, edi = value -> 1 when the value is among p's picks.
GUEST_FUNCTION(0005DB20) {
  const uint32_t r = ctx.eax, p = ctx.edx;
  const int32_t picks = ScreenWord(r, rs::kPickCount, p);
  uint32_t found = 0;
  for (int32_t k = 0; k < picks && found == 0; ++k)
    found = Word(r + rs::kPickEntries + kPickRow * p + 4 * static_cast<uint32_t>(k)) ==
                    static_cast<int32_t>(ctx.edi)
                ? 1
                : 0;
  ctx.eax = found;
  guest::Return(ctx);
}

// esi = R; (p, v) -> 1 confirmed or one more pick taken, 0 refused.
GUEST_FUNCTION(0005DB50) {
  const uint32_t r = ctx.esi;
  const uint32_t p = guest::Arg(ctx, 0);
  const int32_t v = static_cast<int32_t>(guest::Arg(ctx, 1));
  const int32_t kind = Kind(r, p);
  const uint32_t list = ListB(r);
  const int32_t count = Word(r + rs::kEntryCount);
  const uint32_t cursor = r + rs::kCursor + 4 * p;
  const uint32_t item = Item(list, Word(cursor));
  const auto picked = [&](int32_t index) {
    return guest::Call(ctx, sub_0005DB20, {},
                       {.eax = r, .edx = p, .edi = static_cast<uint32_t>(index)}) != 0;
  };
  const auto eligible = [&](int32_t i) {
    const uint32_t it = Item(list, i);
    if ((it & kHidden) != 0 || (it & kCodeMask) == 0) return false;
    return ScreenWord(r, rs::kPickCount, p) <= 0 || !picked(i);
  };
  const bool random = (item & kCodeMask) == 0;
  if ((item & kHidden) != 0 || ((kind & kMultiPick) != 0 && picked(Word(cursor))) ||
      (random && RandomWalk(count, 0, eligible) < 0)) {
    Sound(ctx, snd::kRefuse);
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  Sound(ctx, snd::kConfirm);
  if ((guest::Read32(r + rs::kFlags) & screen_flag::kQuiet) == 0)
    Sound(ctx, static_cast<uint32_t>(Half(ts::kVoice)), snd::kVoiceDelay);
  int32_t remembered = static_cast<int32_t>(item & kCodeMask);
  if (random) {
    const uint32_t draw = guest::Call(ctx, sub_0001D8D0) & 0xFFFF;
    const uint32_t target = ((static_cast<uint32_t>(count - 1) * draw) >> 16) + 1;
    SetWord(cursor, RandomWalk(count, target, eligible));
  }
  const int32_t c = CodeAtCursor(r, p);
  const uint32_t record = PortRecord(p);
  // Confirmed: the result is set last, after every call that may change eax.
  const auto confirmed = [&ctx] {
    ctx.eax = 1;
    guest::Return(ctx);
  };
  if ((kind & kMultiPick) != 0) {
    const int32_t k = ScreenWord(r, rs::kPickCount, p);
    const uint32_t slot = kPickRow * p + 4 * static_cast<uint32_t>(k);
    SetWord(ts::kRememberedPicks + slot, remembered);
    SetWord(r + rs::kPickEntries + slot, c);
    SetWord(r + rs::kPickToggles + slot, v);
    SetWord(record + port::kIdentityList + 4 * static_cast<uint32_t>(k), c);
    SetWord(record + port::kVariantList + 4 * static_cast<uint32_t>(k), v);
    SetScreenWord(r, rs::kPickCount, p, k + 1);
    // The saved picks per port come back unchecked: a count, reached at
    // once when it is not positive, and no more than the nine a row holds.
    const int32_t limit = std::min(static_cast<int32_t>(guest::Read32(kPicksPerPort)),
                                   static_cast<int32_t>(rs::kPicksPerPort));
    if (k + 1 < limit) {
      SetWord(cursor, ListBIndex(ctx, r, Word(ts::kRememberedPicks + slot + 4)));
      SetScreenWord(r, rs::kToggle, p, Word(ts::kRememberedPickVariants + slot + 4));
      SetWord(r + rs::kStillChoosing, Word(r + rs::kStillChoosing) + 1);
      return confirmed();
    }
    guest::Write16(record + port::kFlags, PortFlags(record) | port_flag::kPickConfirmed);
    Lead(r, p);
    SetScreenWord(r, rs::kHold, p, kConfirmed);
    return confirmed();
  }
  SetWord(ts::kRememberedB + 4 * p, remembered);
  const int32_t w = HeldByAnother(r, c, v) ? Negated(v) : v;
  Lead(r, p);
  SetScreenWord(r, rs::kToggle, p, w);
  SetScreenWord(r, rs::kHold, p, kConfirmed);
  if ((kind & kLedBy) != 0) {
    SetWord(kOpponentVariant, w);
    SetWord(kOpponentIdentity, c);
    return confirmed();
  }
  guest::Write16(record + port::kFlags, PortFlags(record) | port_flag::kPickConfirmed);
  guest::Call(ctx, sub_0003B9D0, {record, 0});
  SetHalf(record + port::kVariant, w);
  SetHalf(record + port::kIdentity, c);
  confirmed();
}

// eax = R, edi = p; one ignored stack argument -> -1 not taking part,
// 1 confirmed this frame, 0 otherwise.
GUEST_FUNCTION(0005DE20) {
  const uint32_t r = ctx.eax, p = ctx.edi;
  int32_t kind = Kind(r, p);
  if (kind == 0) {
    ctx.eax = static_cast<uint32_t>(-1);
    return guest::Return(ctx);
  }
  kind &= ~kSteered;
  SetScreenWord(r, rs::kParticipation, p, kind);
  const auto waiting = [&] {
    SetWord(r + rs::kStillChoosing, Word(r + rs::kStillChoosing) + 1);
    ctx.eax = 0;
    guest::Return(ctx);
  };
  const int32_t choice = Choice(r, p);
  if (choice == kWaiting) return waiting();
  if (choice == kConfirmed) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  const uint32_t g =
      (kind & (kLedBy | kLedBy7)) != 0 ? static_cast<uint32_t>(Word(r + rs::kDrivingPort)) : p;
  StepCursor(ctx, r + rs::kCursor + 4 * p, Word(r + rs::kEntryCount), PadWord(g, pad::kRepeat));
  const uint32_t pressed = PadWord(g, pad::kPressed);
  const uint32_t options[] = {kConfirmFirst, kConfirmSecond};
  for (uint32_t v = 0; v < 2; ++v) {
    if ((pressed & options[v]) != 0 && guest::Call(ctx, sub_0005DB50, {p, v}, {.esi = r}) != 0) {
      ctx.eax = 1;
      return guest::Return(ctx);
    }
  }
  if ((PadWord(g, pad::kHeld) & kSteeringHeld) != 0)
    SetScreenWord(r, rs::kParticipation, p, Kind(r, p) | kSteered);
  waiting();
}

// esi = R: settles the first waiting port.
GUEST_FUNCTION(0005DA40) {
  const uint32_t r = ctx.esi;
  const int32_t ports = PortCount();
  for (int32_t j = 0; j < ports; ++j) {
    const uint32_t u = static_cast<uint32_t>(j);
    const int32_t kind = Kind(r, u);
    if (kind == 0 || Choice(r, u) != kWaiting) continue;
    if ((kind & kMadeFor) != 0) {
      const int32_t code = CodeAtCursor(r, u);
      const int32_t variant = ScreenWord(r, rs::kToggle, u);
      if (HeldByAnother(r, code, variant)) {
        SetScreenWord(r, rs::kToggle, u, Negated(variant));
        SetWord(kOpponentVariant, Negated(variant));
      }
      SetScreenWord(r, rs::kHold, u, kConfirmed);
      if ((guest::Read32(r + rs::kFlags) & screen_flag::kQuiet) == 0)
        Sound(ctx, static_cast<uint32_t>(Half(ts::kVoices + 2 * static_cast<uint32_t>(code))),
              snd::kMadeForDelay);
      break;
    }
    if ((kind & (kLedBy | kLedBy7)) != 0) {
      SetScreenWord(r, rs::kHold, u, kPicking);
      break;
    }
  }
  guest::Return(ctx);
}

// esi = R -> 1 when the leader's list A choice is confirmed.
GUEST_FUNCTION(0005DF30) {
  const uint32_t r = ctx.esi;
  const uint32_t list = ListA(r);
  const int32_t count = Word(r + rs::kPageCount);
  const uint32_t cursor = r + rs::kCurrentPage;
  const uint32_t item = Item(list, Word(cursor));
  const auto eligible = [&](int32_t i) {
    const uint32_t it = Item(list, i);
    return (it & kHidden) == 0 && (it & kCodeMask) != 0;
  };
  const bool random = (item & kCodeMask) == 0;
  if ((item & kHidden) != 0 || (random && RandomWalk(count, 0, eligible) < 0)) {
    Sound(ctx, snd::kRefuse);
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  SetWord(ts::kRememberedA, -1);
  if (random) {
    const uint32_t draw = guest::Call(ctx, sub_0001D8D0) & 0xFFFF;
    SetWord(ts::kRememberedA, 0);
    SetWord(cursor, RandomWalk(count, (static_cast<uint32_t>(count - 1) * draw) >> 16, eligible));
  }
  const int32_t code = static_cast<int32_t>(Item(list, Word(cursor)) & kCodeMask);
  SetWord(kSceneSelection, code);
  if (Word(ts::kRememberedA) < 0) SetWord(ts::kRememberedA, code);
  Sound(ctx, snd::kConfirm);
  SetWord(r + rs::kAcceptedPages, Word(r + rs::kAcceptedPages) + 1);
  ctx.eax = 1;
  guest::Return(ctx);
}

// eax = R; one ignored stack argument -> 1 when the leader confirmed.
GUEST_FUNCTION(0005E000) {
  const uint32_t r = ctx.eax;
  const uint32_t g = static_cast<uint32_t>(Word(r + rs::kDrivingPort));
  StepCursor(ctx, r + rs::kCurrentPage, Word(r + rs::kPageCount), PadWord(g, pad::kRepeat));
  ctx.eax = 0;
  if ((PadWord(g, pad::kPressed) & kConfirmA) != 0)
    ctx.eax = guest::Call(ctx, sub_0005DF30, {}, {.esi = r}) != 0 ? 1 : 0;
  guest::Return(ctx);
}

// (R, ignored) -> -1 cancelled, 0 finished, 1 running.
GUEST_FUNCTION(0005E0B0) {
  const uint32_t r = guest::Arg(ctx, 0);
  const int32_t mode = Word(kMode);
  guest::Write32(r + rs::kFlags, guest::Read32(r + rs::kFlags) & ~screen_flag::kCancelAllowed);
  if (!(mode == kNoCancelMode && Word(kStageCounter) != 0)) {
    guest::Write32(r + rs::kFlags, guest::Read32(r + rs::kFlags) | screen_flag::kCancelAllowed);
    if ((guest::Read32(pads::combined::kPressed) & kCancelPress) != 0) {
      Sound(ctx, snd::kCancel);
      guest::Write32(r + rs::kFlags, guest::Read32(r + rs::kFlags) | screen_flag::kCancelled);
      ctx.eax = static_cast<uint32_t>(-1);
      return guest::Return(ctx);
    }
  }
  guest::Call(ctx, sub_0005D9B0, {r});
  const int32_t state = Word(r + rs::kStep);
  if (state == kChoosing) {
    SetWord(r + rs::kStillChoosing, 0);
    bool any = false;
    const int32_t ports = PortCount();
    for (int32_t p = 0; p < ports; ++p)
      if (static_cast<int32_t>(
              guest::Call(ctx, sub_0005DE20, {0}, {.eax = r, .edi = static_cast<uint32_t>(p)})) > 0)
        any = true;
    if (any) guest::Call(ctx, sub_0005DA40, {}, {.esi = r});
    if (Word(r + rs::kStillChoosing) == 0) {
      SetWord(kFlags, Word(kFlags) | static_cast<int32_t>(flag::kRoundUnderWay));
      const bool checks =
          mode == kChecksOutModes[0] || mode == kChecksOutModes[1] || mode == kChecksOutModes[2];
      if (checks && guest::Call(ctx, sub_00040B10) != 0)
        SetWord(r + rs::kStep, kScreenDone);
      else
        SetWord(r + rs::kStep, state + 1);
    }
  } else if (state == kLeaderChoosing) {
    if (static_cast<int32_t>(guest::Call(ctx, sub_0005E000, {0}, {.eax = r})) > 0)
      SetWord(r + rs::kStep, kScreenDone);
  }
  ctx.eax = state == kScreenDone ? 0 : 1;
  guest::Return(ctx);
}
