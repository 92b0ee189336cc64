// The state every text menu page shares: arming, the start delay, the
// collect-mode text and the visited list with its edit marks.
#include <algorithm>
#include <atomic>

#include "game/resources/guest_text.h"
#include "game/text_menu/text_menu.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

namespace text_menu {
namespace {

std::atomic<uint32_t> s_full_logged{0};

int32_t VisitedCount() {
  return std::clamp(static_cast<int32_t>(guest::Read32(kVisitedCount)), 0, kVisitedCapacity);
}
uint32_t VisitedAt(int32_t i) {
  return guest::Read32(kVisited + 4 * static_cast<uint32_t>(i));
}
int32_t Find(uint32_t key) {
  const int32_t n = VisitedCount();
  for (int32_t i = 0; i < n; ++i)
    if (VisitedAt(i) == key) return i;
  return -1;
}

// Copies `text` to `to`, stopping so that the collect buffer keeps its
// terminating zero inside its capacity.
void CopyText(uint32_t to, uint32_t text, uint32_t room) {
  uint32_t n = 0;
  for (; n + 1 < room; ++n) {
    const uint8_t c = guest::Read8(text + n);
    if (c == 0) break;
    guest::Write8(to + n, c);
  }
  if (room != 0) guest::Write8(to + n, 0);
}

}  // namespace

void SetMark(int32_t position, bool on) {
  guest::At<uint8_t>(MarkAt(position)) =
      static_cast<uint8_t>((guest::Read8(MarkAt(position)) & ~1u) | (on ? 1u : 0u));
}

bool PageOn(uint32_t environment, uint32_t switch_bit, bool test560) {
  if ((Mode() & switch_bit) == 0) return false;
  const uint32_t actor = Actor(environment);
  if (actor == 0) return false;
  if (guest::Read32(actor + kActorPort) != guest::Read32(kSubjectPort)) return false;
  if (test560 && (Mode() & kFollow560) == 0 &&
      guest::Read32(actor + kActor560) != guest::Read32(kCached560))
    return false;
  return true;
}

uint32_t CallWith(X86Context& ctx, X86Function fn, const std::vector<uint32_t>& args) {
  for (auto it = args.rbegin(); it != args.rend(); ++it) guest::Push(ctx, *it);
  const uint32_t result = guest::Call(ctx, fn);
  ctx.esp += 4 * static_cast<uint32_t>(args.size());
  return result;
}

void AddDouble(std::vector<uint32_t>& args, double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  args.push_back(static_cast<uint32_t>(bits));
  args.push_back(static_cast<uint32_t>(bits >> 32));
}

void Colour(X86Context& ctx, const uint8_t (&rgba)[4]) {
  guest::Call(ctx, sub_00075E80, {rgba[0], rgba[1], rgba[2], rgba[3]});
}

void PageBegin(X86Context& ctx) {
  guest::Call(ctx, sub_000762D0, {16, 96, 0});
  guest::Call(ctx, sub_00075EB0, {guest::F(9.0f), guest::F(12.0f)});
  Colour(ctx, kWhite);
}

void PageEnd(X86Context& ctx) {
  guest::Call(ctx, sub_000762D0, {0, 0, 1});
  guest::Call(ctx, sub_00075EB0, {guest::F(12.0f), guest::F(12.0f)});
  Colour(ctx, kWhite);
}

void RunWholeFrame(X86Context& ctx) {
  guest::Call(ctx, sub_00079220);
  guest::Call(ctx, sub_000C20E0);
  guest::Call(ctx, sub_0007B7E0);
}

bool CloseRequested() {
  const int32_t delay = static_cast<int32_t>(guest::Read32(kDelay));
  if ((guest::Read32(kPressed) & kClose) != 0 && delay == 0) return true;
  if (delay != 0) guest::Write32(kDelay, static_cast<uint32_t>(delay - 1));
  return false;
}

}  // namespace text_menu

using namespace text_menu;

// Arms the state for a new page sequence; result the mode bits.
GUEST_FUNCTION(00041B80) {
  const uint32_t actor = guest::Read32(kActorTable + 4 * guest::Read32(kSubjectPort));
  // A port without a character reads as zeros rather than at guest 0.
  const uint32_t word560 = actor != 0 ? guest::Read32(actor + kActor560) : 0;
  const uint32_t word540 = actor != 0 ? guest::Read32(actor + kActor540) : 0;
  uint32_t mode = Mode();
  if ((mode & (kValuePages | kRecordPages)) != 0) {
    if ((mode & (kFollow560 | kArmed)) == (kFollow560 | kArmed) &&
        word560 != guest::Read32(kCached560))
      mode &= ~kArmed;
    if ((mode & kArmed) == 0) {
      guest::Write32(kDelay, kArmDelay);
      if ((mode & kFollow560) != 0) guest::Write32(kCached560, word560);
      guest::Write32(kCached540, word540);
      mode |= kArmed;
    }
    guest::Write32(kMode, mode);
  }
  ctx.eax = mode;
  guest::Return(ctx);
}

// Runs whole frames until the start delay is over; result the delay (0).
GUEST_FUNCTION(00041BF0) {
  while (static_cast<int32_t>(guest::Read32(kDelay)) < 0) {
    guest::Write32(kDelay, guest::Read32(kDelay) + 1);
    RunWholeFrame(ctx);
  }
  ctx.eax = guest::Read32(kDelay);
  guest::Return(ctx);
}

// (text): one line into the collect-mode buffer; the first line after
// arming replaces what was there.
GUEST_FUNCTION(00041C20) {
  const uint32_t text = guest::Arg(ctx, 0), buffer = guest::Read32(kTextCursor);
  const bool restart = static_cast<int32_t>(guest::Read32(kDelay)) < 0;
  if (restart) guest::Write32(kDelay, 0);
  if (buffer != 0) {  // no buffer handed over: nothing to write into
    const uint32_t used = restart ? 0 : game::resources::TextLength(buffer, kCollectCapacity - 1);
    CopyText(buffer + used, text, kCollectCapacity - used);
  }
  guest::Return(ctx);
}

// (key): 0 outside list mode, else the key's 1-based list position or -1.
GUEST_FUNCTION(00041C80) {
  const uint32_t key = guest::Arg(ctx, 0);
  if (static_cast<int32_t>(guest::Read32(kListSwitch)) < 0 || (Mode() & kListMode) == 0) {
    ctx.eax = 0;
  } else {
    guest::Write32(kMode, Mode() | kLookedUp);
    const int32_t i = Find(key);
    ctx.eax = static_cast<uint32_t>(i < 0 ? -1 : i + 1);
  }
  guest::Return(ctx);
}

// (key): waits out the start delay, then the key's 0-based list position,
// inserting it in ascending order; -1 when the list is full.
GUEST_FUNCTION(00041CD0) {
  const uint32_t key = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_00041BF0);
  int32_t position = Find(key);
  if (position < 0) {
    const int32_t n = VisitedCount();
    if (n >= kVisitedCapacity) {
      // The edit marks and the delay counter lie right behind the list.
      if (logx::FirstFew(s_full_logged, 1))
        logx::Write(logx::kError, "text menu: the visited list is full; %08X not added", key);
    } else {
      // The first entry above the key (unsigned) and everything after it
      // move up one place, their edit marks with them.
      position = 0;
      while (position < n && VisitedAt(position) <= key) ++position;
      for (int32_t i = n; i > position; --i) {
        guest::Write32(kVisited + 4 * static_cast<uint32_t>(i), VisitedAt(i - 1));
        guest::Write8(MarkAt(i), guest::Read8(MarkAt(i - 1)));
      }
      guest::Write32(kVisited + 4 * static_cast<uint32_t>(position), key);
      SetMark(position, false);
      guest::Write32(kVisitedCount, static_cast<uint32_t>(n + 1));
    }
  }
  ctx.eax = static_cast<uint32_t>(position);
  guest::Return(ctx);
}
