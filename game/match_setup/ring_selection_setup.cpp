// The three-dimensional ring selection screen's set-up: the record from
// this screen's lists and remembered choices (seeded once from the game
// image's per-port table), the task that follows the ports' cursors, and the
// ring and grid built by the menu geometry.
//
// When the heap cannot give the task its node, no task is made and none of
// its data is written (logged once); the rest of the set-up goes on.
//
// Second entries, each with the guest stack as the routine found it
// (return address, R, M, x) and esi = the loop's index to go on from:
//   0x69257  the first use's seeding loop, at port esi
//   0x6934D  the later uses' loop over the remembered choices, at port esi
//   0x694AA  the list A search, at item esi
//   0x695F7  the ports' loop, at port esi
// Each goes on with the rest of the routine.
#include <atomic>

#include "game/match_setup/neighbours.h"
#include "game/match_setup/stage_sequences.h"
#include "runtime/app/log.h"

GUEST_DECLARE(0005F930);  // eax = R: the ring layout
GUEST_DECLARE(00060B80);  // (R, M, x): item placement

using namespace match_setup;
namespace rs = ring_menu::state;
namespace results = ring_menu::results;

namespace {

constexpr uint32_t kListA = 0x14D918, kListACount = 11;
constexpr uint32_t kListB = 0x14D948, kListBCount = 19;
constexpr uint32_t kRememberedA = 0x14D9BC;
constexpr uint32_t kSeedItems = 0x144208, kSeedVariants = 0x144298;
constexpr uint32_t kSetUps = 0x9A5F3C, kCleared = 0x9A5D50;
constexpr uint32_t kFixedCode = 5;
constexpr int32_t kNoCancelMode = 2;

// The task that follows the ports.
constexpr uint32_t kTaskPriority = 5, kTaskHandler = 0x68CB0, kTaskSize = 116;
namespace task {
constexpr uint32_t kState = 8, kScreen = 12, kGeometry = 16;
}
// Geometry record words reset here.
namespace geometry {
constexpr uint32_t kFlags = 328, kWord332 = 332, kProgress = 336, kFollowed = 340;
constexpr uint32_t kFollowedWords = 12;
}  // namespace geometry

// Kinds of the ring screen.
constexpr int32_t kSelf = 0x01, kMadeFor = 0x02, kLedBy = 0x06, kLedBy7 = 0x08, kMulti = 0x10,
                  kMultiAll = 0x40;
constexpr int32_t kMultiMode = 8, kAllMultiMode = 9, kLedMode = 4, kLedMode7 = 7;

enum class Start { kSeed, kCarry, kListA, kPorts };

uint32_t Item(uint32_t list, uint32_t i) {
  return guest::Read32(list + 4 * i);
}
int32_t SeedVariant(uint32_t p) {
  return Half(kSeedVariants + 2 * p);
}
bool IsFixed(int32_t item) {
  return (static_cast<uint32_t>(item) & ~kHidden) == kFixedCode;
}
uint32_t Pick(uint32_t table, uint32_t p, uint32_t k) {
  return table + kPickRow * p + 4 * k;
}

// The list B cursor of a remembered item.
int32_t CursorOf(int32_t v) {
  if (v == static_cast<int32_t>(kFixedCode)) return static_cast<int32_t>(kFixedCode);
  for (uint32_t i = 0; i < kListBSearched; ++i)
    if (static_cast<int32_t>(Item(kListB, i)) == v) return static_cast<int32_t>(i);
  for (uint32_t i = 0; i < kListBSearched; ++i)
    if ((Item(kListB, i) & kHidden) == 0) return static_cast<int32_t>(i);
  return 0;
}

void Seed(uint32_t from) {
  if (from == 0) guest::Fill(results::kRandom, 0, 16);
  for (uint32_t p = from; p < kPortRecords; ++p) {
    for (uint32_t k = 0; k < rs::kPicksPerPort; ++k) {
      guest::Write32(Pick(results::kMultiPick, p, k), guest::Read32(Pick(kSeedItems, p, k)));
      SetWord(Pick(results::kMultiToggle, p, k), SeedVariant(p));
    }
    guest::Write32(results::kDirect + 4 * p, guest::Read32(kSeedItems + kPickRow * p));
    SetWord(results::kToggle + 4 * p, SeedVariant(p));
  }
  SetWord(kRememberedA, 0);
}

void Carry(uint32_t from) {
  for (uint32_t p = from; p < kPortRecords; ++p) {
    const bool decided = (PortFlags(PortRecord(p)) & port_flag::kPickConfirmed) != 0;
    const int32_t drawn = Word(results::kRandom + 4 * p);
    if (drawn != 0) SetWord(results::kDirect + 4 * p, decided ? drawn : 0);
    if (IsFixed(Word(results::kDirect + 4 * p)) && !decided) {
      SetWord(results::kDirect + 4 * p, 0);
      SetWord(results::kToggle + 4 * p, SeedVariant(p));
    }
    for (uint32_t k = 0; k < rs::kPicksPerPort; ++k) {
      if (!IsFixed(Word(Pick(results::kMultiPick, p, k)))) continue;
      SetWord(Pick(results::kMultiPick, p, k), 0);
      SetWord(Pick(results::kMultiToggle, p, k), SeedVariant(p));
    }
  }
}

int32_t ListACursor(uint32_t from) {
  const uint32_t remembered = guest::Read32(kRememberedA);
  for (uint32_t i = from; i < kListACount; ++i)
    if (Item(kListA, i) == remembered) return static_cast<int32_t>(i);
  for (uint32_t i = 1; i < kListACount; ++i)
    if ((Item(kListA, i) & kHidden) == 0) return static_cast<int32_t>(i);
  return 0;
}

void SetUpPort(uint32_t r, uint32_t p, int32_t mode) {
  if (!StartPortChoice(r, p)) return;
  const uint32_t record = PortRecord(p);
  const int32_t remembered = Word(results::kDirect + 4 * p);
  const int32_t pick_item = Word(Pick(results::kMultiPick, p, 0));
  const int32_t pick_variant = Word(Pick(results::kMultiToggle, p, 0));
  int32_t kind = 0, cursor = CursorOf(remembered), variant = 0;
  if (StateOf(record) == kPlaying) {
    kind = kSelf;
    variant = Word(results::kToggle + 4 * p);
    SetScreenWord(r, rs::kHold, p, kPicking);
    if ((PortFlags(record) & port_flag::kPickConfirmed) != 0) {
      SetScreenWord(r, rs::kHold, p, kConfirmed);
      SetWord(r + rs::kDrivingPort, static_cast<int32_t>(p));
    }
    if (mode == kMultiMode || mode == kAllMultiMode) {
      kind |= mode == kMultiMode ? kMulti : kMultiAll;
      cursor = CursorOf(pick_item);
      variant = pick_variant;
    }
  } else {
    kind = kMadeFor;
    variant = Word(kOpponentVariant);
    if (mode == kLedMode || mode == kLedMode7) {
      kind = mode == kLedMode ? kLedBy : (kMadeFor | kLedBy7);
      variant = Word(results::kToggle + 4 * p);
    } else if (mode == kAllMultiMode) {
      kind |= kMultiAll;
      cursor = CursorOf(pick_item);
      variant = pick_variant;
    }
  }
  SetScreenWord(r, rs::kParticipation, p, kind);
  SetScreenWord(r, rs::kCursor, p, cursor);
  SetScreenWord(r, rs::kToggle, p, variant);
}

void MakeTask(X86Context& ctx, uint32_t r, uint32_t m) {
  const uint32_t t = guest::Call(ctx, sub_0007BD30, {kTaskPriority, kTaskHandler, kTaskSize});
  if (t == 0) {
    static std::atomic<uint32_t> s_logged{0};
    if (logx::FirstFew(s_logged, 1))
      logx::Write(logx::kError, "ring selection: no heap for its task; the ports are not followed");
  } else {
    SetWord(t + task::kState, 0);
    guest::Write32(t + task::kScreen, r);
    guest::Write32(t + task::kGeometry, m);
  }
  SetWord(m + geometry::kFlags, 0);
  SetWord(m + geometry::kWord332, 0);
  SetWord(m + geometry::kProgress, Word(kStageCounter));
  guest::Fill(m + geometry::kFollowed, 0, 4 * geometry::kFollowedWords);
}

void Run(X86Context& ctx, Start start, uint32_t from) {
  const uint32_t r = guest::Arg(ctx, 0), m = guest::Arg(ctx, 1), x = guest::Arg(ctx, 2);
  if (start == Start::kSeed || start == Start::kCarry) {
    if (start == Start::kSeed)
      Seed(from);
    else
      Carry(from);
    from = 0;
    SetWord(r + rs::kFlags, 0);
    SetWord(r + rs::kCleared, 0);
    SetWord(r + rs::kStep, 0);
    guest::Write32(r + rs::kPages, kListA);
    guest::Write32(r + rs::kEntryArray, kListB);
    guest::Write32(r + rs::kPageCount, kListACount);
    guest::Write32(r + rs::kEntryCount, kListBCount);
  }
  if (start != Start::kPorts) {
    SetWord(r + rs::kCurrentPage, ListACursor(from));
    SetWord(r + rs::kAcceptedPages, 0);
    SetWord(r + rs::kDrivingPort, -1);
    from = 0;
  }
  const int32_t mode = Word(kMode), ports = PortCount();
  for (int32_t p = static_cast<int32_t>(from); p < ports; ++p)
    SetUpPort(r, static_cast<uint32_t>(p), mode);
  SetWord(kEventId, 0);
  SetWord(kGamePhase, 0);
  guest::Write32(r + rs::kFlags, guest::Read32(r + rs::kFlags) | screen_flag::kSetUp);
  MakeTask(ctx, r, m);
  guest::Call(ctx, sub_0005F930, {}, {.eax = r});
  guest::Call(ctx, sub_00060B80, {r, m, x});
  uint32_t flags = guest::Read32(r + rs::kFlags);
  if (mode == kNoCancelMode && Word(kStageCounter) != 0)
    flags = (flags & ~(screen_flag::kCancelAllowed | screen_flag::kLocked)) | screen_flag::kLocked;
  else
    flags |= screen_flag::kCancelAllowed;
  guest::Write32(r + rs::kFlags, flags);
  SetWord(kCleared, 0);
  SetWord(kSetUps, Word(kSetUps) + 1);
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

// (R, M, x) -> 0.
GUEST_FUNCTION(00069220) {
  Run(ctx, Word(kRememberedA) < 0 ? Start::kSeed : Start::kCarry, 0);
}
GUEST_FUNCTION(00069257) {
  Run(ctx, Start::kSeed, ctx.esi);
}
GUEST_FUNCTION(0006934D) {
  Run(ctx, Start::kCarry, ctx.esi);
}
GUEST_FUNCTION(000694AA) {
  Run(ctx, Start::kListA, ctx.esi);
}
GUEST_FUNCTION(000695F7) {
  Run(ctx, Start::kPorts, ctx.esi);
}
