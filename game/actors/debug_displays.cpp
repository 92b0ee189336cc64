// The fighter's debug printers: field pages, the names of set flag bits, the
// move log (frame figures of the moves of a chain, kept per port and printed
// every frame) and the round display. Every line goes through the TextList
// printf with one of the image's format strings.
#include <algorithm>

#include "game/actors/actor_utility.h"
#include "game/actors/decisions.h"
#include "game/actors/round_record.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/image_table.h"

using namespace game::actors;
using game::actors::decision::R;
using game::actors::decision::Result;
using game::actors::decision::S;
using guest::Arg;
using guest::Call;

namespace {

// Prints an actor's debug figures as text lines and keeps, in guest memory, a per-port log of the
// moves in a chain. MoveLogStep counts frames, lets RecordMove store a row when the mode left by
// the previous step allows it, prints the log through PrintRows, then picks the mode for the next
// step. MoveLog only turns a port and row into addresses, so the log can also be printed without
// recording. The field pages, flag names and round display just read their record and print.
constexpr uint32_t kFlagNames = 0x14CD78, kFlagNameTableSize = 0x100, kAttackNames = 0x14D078;
constexpr uint32_t kFlagHeadings[] = {0x1417F8, 0x1417EC, 0x1417E8, 0x1417E4, 0x1417E0, 0x1417DC};
constexpr uint32_t kFlagLine = 0x1417F4, kClosingLine = 0x1417F0;
constexpr uint32_t kFlagBodies[] = {0x375D6, 0x37624, 0x37672, 0x376C2, 0x37712, 0x37762};
constexpr guest::JumpTable kFlagWords{"flag pages", 0x377B4, kFlagBodies};

// The move log, four ports.
constexpr uint32_t kLogRows = 0x9A5288, kLogPortRows = 132, kLogRowSize = 12, kLogLastRow = 10;
// One 32-bit word per row: rows 0 to 10 take 11 * 4 = 44 bytes, just as 11 * 12 = 132 bytes hold a
// port's rows above.
constexpr uint32_t kLogFlags = 0x9A5390, kLogPortFlags = 44;
// Index and frame count are the two 16-bit halves of a 4-byte step per port; mode and pause steps
// advance by 2 bytes.
constexpr uint32_t kLogIndex = 0x9A53E8, kLogFrames = 0x9A53EA, kLogMode = 0x9A53F4,
                   kLogPauseSteps = 0x9A53FC;
// Byte offsets of the six 16-bit figures in a 12-byte row.
enum RowField : uint32_t {
  kStartUp = 0,
  kActive = 2,
  kRecovery = 4,
  kDamage = 6,
  kGap = 8,
  kStun = 10
};
constexpr uint32_t kPadWords = pads::PlayerState(0) + pads::word::kPressed,
                   kPadSize = pads::kPortStateSize, kPausePad = 0x800;

// One line: the format and up to eight values as 32-bit words (unused
// words are pushed as 0; the format reads only its own).
uint32_t Print(X86Context& ctx, uint32_t format, std::initializer_list<int32_t> values) {
  // Callers must pass at most eight values, as the loop below does not check the count.
  uint32_t a[8] = {};
  uint32_t n = 0;
  for (int32_t v : values) a[n++] = static_cast<uint32_t>(v);
  return Call(ctx, sub_00075ED0, {format, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]});
}

void FlagNames(X86Context& ctx, uint32_t actor, uint32_t w) {
  if (w > 5) return;
  const int c = kFlagWords.Case(w);  // known: the caller checked
  const uint32_t word = R(actor + kActorMoveFlags + 4 * static_cast<uint32_t>(c));
  // The tables lie 0x100 bytes apart, but the loop reads only the first 32 four-byte entries of
  // each.
  const uint32_t names = kFlagNames + kFlagNameTableSize * static_cast<uint32_t>(c);
  Print(ctx, kFlagHeadings[c], {});
  for (uint32_t i = 0; i < 32; ++i) {
    if (word & (1u << i)) Print(ctx, kFlagLine, {S(names + 4 * i)});
  }
  Print(ctx, kClosingLine, {});
}

struct MoveLog {
  uint32_t port;
  uint32_t Row(int32_t r) const { return kLogRows + kLogPortRows * port + kLogRowSize * r; }
  // Sign-extends, because a subtraction in RecordMove can store a negative figure.
  int32_t Get(int32_t r, RowField f) const {
    return static_cast<int16_t>(guest::Read16(Row(r) + f));
  }
  void Put(int32_t r, RowField f, int32_t v) const {
    guest::Write16(Row(r) + f, static_cast<uint16_t>(v));
  }
  uint32_t FlagsOf(int32_t r) const { return kLogFlags + kLogPortFlags * port + 4 * r; }
  uint32_t Index() const { return kLogIndex + 4 * port; }
  uint32_t Frames() const { return kLogFrames + 4 * port; }
  uint32_t Mode() const { return kLogMode + 2 * port; }
  uint32_t PauseSteps() const { return kLogPauseSteps + 2 * port; }
};

int32_t I16(uint32_t address) {
  return static_cast<int16_t>(guest::Read16(address));
}
void Put16(uint32_t address, int32_t v) {
  guest::Write16(address, static_cast<uint16_t>(v));
}

// Passes on the time word stored at the address, not the address itself.
int32_t FrameOf(X86Context& ctx, uint32_t time_address) {
  return static_cast<int32_t>(Call(ctx, sub_00037820, {guest::Read32(time_address)}));
}

void RecordMove(X86Context& ctx, uint32_t actor, const MoveLog& log, int32_t mode) {
  // Mode 0 starts a new chain at row 0. Other modes take the next row, and once row 10 is reached
  // it is overwritten.
  int32_t row = mode == 0 ? 0 : std::min(I16(log.Index()) + 1, static_cast<int32_t>(kLogLastRow));
  Put16(log.Index(), row);
  const int32_t s = S(actor + kActorTimer624) / 256;
  // Timer 620 includes the start-up, so that comes off: 2560 in timer 624 and 3328 in timer 620
  // give s = 10 and a = 3.
  const int32_t a = S(actor + kActorTimer620) / 256 - s;
  log.Put(row, kStartUp, s);
  log.Put(row, kActive, a);
  const uint32_t motion = R(actor + kActorPartMap);
  const int32_t end = FrameOf(ctx, R(motion + 28) + 12), now = FrameOf(ctx, motion + 12);
  // Mode 2 treats this row and the one before as sharing a motion: frames already played come off
  // the new row, unplayed ones off the previous. With end 40, now 15, s 5 and a 3, left is 17, and
  // a previous recovery of 30 becomes 30 - 25 = 5.
  if (mode == 2) {
    const int32_t left = end - s - a - now;
    log.Put(row, kRecovery, left);
    log.Put(row, kGap, left);
    if (row > 0) {
      const int32_t previous = log.Get(row - 1, kRecovery) - (end - now);
      log.Put(row - 1, kRecovery, previous);
      log.Put(row - 1, kGap, previous);
    }
  } else {
    log.Put(row, kRecovery, end - s - a);
    log.Put(row, kGap, end - s - a);
    if (row > 0) {
      // The previous gap, first stored equal to its recovery, becomes the counted frames less that
      // row's start-up and active: 25 - 3 - 5 = 17. This has to run before the counter is cleared
      // below.
      log.Put(row - 1, kGap,
              I16(log.Frames()) - log.Get(row - 1, kActive) - log.Get(row - 1, kStartUp));
    }
  }
  Put16(log.Frames(), 0);
  log.Put(row, kDamage, static_cast<int16_t>(R(actor + kActorDamageBase)));
  log.Put(row, kStun, static_cast<int16_t>(R(actor + kActorSpark)));
  guest::Write32(log.FlagsOf(row), R(actor + kActorAttack));
}

void PrintAttackNames(X86Context& ctx, uint32_t flags) {
  Print(ctx, 0x141858, {});
  // Bit 16 prints nothing itself; it picks the format set for bits 19 to 24 and 26. 0x90000 prints
  // 0x14184C, 0x80000 prints 0x141830.
  const bool alt = (flags & 0x10000) != 0;
  const std::pair<uint32_t, uint32_t> fixed[] = {
      {6, 0x141390}, {7, 0x141388}, {8, 0x141854}, {17, 0x141850}};
  for (const auto& [bit, format] : fixed) {
    if (flags & (1u << bit)) Print(ctx, format, {});
  }
  constexpr uint32_t kWith16[] = {0x14184C, 0x141848, 0x141844, 0x141840, 0x14183C, 0x141838};
  constexpr uint32_t kWithout16[] = {0x141830, 0x14182C, 0x141828, 0x141824, 0x141820, 0x14181C};
  for (uint32_t bit = 19; bit <= 24; ++bit) {
    if (flags & (1u << bit)) Print(ctx, alt ? kWith16[bit - 19] : kWithout16[bit - 19], {});
  }
  if (flags & (1u << 26)) Print(ctx, alt ? 0x141834 : 0x141818, {});
  if (flags & (1u << 31)) Print(ctx, 0x141814, {});
  Print(ctx, kClosingLine, {});
}

void PrintRows(X86Context& ctx, const MoveLog& log) {
  Print(ctx, 0x141924, {});
  const int32_t last = I16(log.Index());
  // Each counted press flips the parity, and so switches between the two views.
  const bool chain_view = (guest::Read16(log.PauseSteps()) & 1) != 0;
  int32_t n = 0, q = 0, total = 0;
  for (int32_t r = 0; r <= last; ++r) {
    const int32_t s = log.Get(r, kStartUp), a = log.Get(r, kActive), rec = log.Get(r, kRecovery);
    const int32_t d = log.Get(r, kDamage), h = log.Get(r, kStun), gap = log.Get(r, kGap);
    int32_t g = d, c = h;
    if (chain_view) {
      Print(ctx, 0x1418C4, {s, a, gap});
      bool early = false, late = false;
      if (r > 0) {
        // q comes from the previous row. With f = 25 and b = 3, q = 26 is early, q = 28 or more is
        // late, and q = 25 or less restarts the scaling.
        const int32_t f = s + log.Get(r - 1, kGap), b = log.Get(r - 1, kActive);
        early = f < q && q < f + b && b >= 2;
        late = !early && q >= f + b;
      }
      if (!early && !late) {
        n = 0;
        if (d == h)
          Print(ctx, 0x141880, {d});
        else
          Print(ctx, 0x141870, {h, d});
      } else {
        // The first linked row counts 9/10, the next 8/10, down to 1/10 from the ninth on; 25 at k
        // = 8 gives 20.
        const int32_t k = 10 - std::min(n + 1, 9);
        ++n;
        g = d * k / 10;
        int32_t hs = h * k / 10;
        if (g == 0) g = 1;
        if (hs == 0) hs = 1;
        c = hs;
        if (early) {
          if (g == hs)
            Print(ctx, 0x14189C, {g});
          else
            Print(ctx, 0x14188C, {hs, g});
        } else if (d == 0) {
          // Undoes the raise to 1 above, so this row adds nothing to the total.
          Print(ctx, 0x1418B8, {0});
          g = c = 0;
        } else if (g == hs) {
          Print(ctx, 0x1418B8, {g});
        } else {
          Print(ctx, 0x1418A8, {hs, g});
        }
      }
    } else if (d == h) {
      Print(ctx, 0x141900, {s, a, rec, d});
    } else {
      Print(ctx, 0x1418DC, {s, a, rec, h, d});
    }
    total += c;
    Print(ctx, 0x141864,
          {std::min(std::max(d / 2 + 5, 10), 24), std::min(std::max(d + 9, 13), 120)});
    // Uses the scaled g and is read by the next row: 20 gives 26, and anything up to 10 gives 16.
    q = std::max(g, 10) + 6;
    Print(ctx, 0x14185C, {q});
    // For g = 20 this is 3060 / 128 = 23, printed as 29; results below 10 print as 16.
    const int32_t stun = g * 153 / 128;
    Print(ctx, 0x14185C, {stun < 10 ? 16 : stun + 6});
    PrintAttackNames(ctx, R(log.FlagsOf(r)));
  }
  Print(ctx, 0x141804, {total});
}

// RecordMove reads through motion + 28 unchecked, so these tests must come first.
bool HasMotion(uint32_t actor) {
  const uint32_t motion = R(actor + kActorPartMap);
  return R(actor + kActorInstance) != 0 && motion != 0 && R(motion + 28) != 0;
}

void MoveLogStep(X86Context& ctx, uint32_t actor) {
  if (!HasMotion(actor)) return;
  const MoveLog log{R(actor + kActorPort)};
  if (guest::Read16(pads::pause::kWord) != 0) {
    if (R(kPadWords + kPadSize * log.port) & kPausePad)
      Put16(log.PauseSteps(), I16(log.PauseSteps()) + 1);
  } else {
    Put16(log.Frames(), I16(log.Frames()) + 1);
  }
  const int32_t mode = I16(log.Mode());
  const int32_t idle = S(actor + kActorIdle);
  const bool timed = S(actor + kActorTimer624) != 0 || S(actor + kActorTimer620) != 0;
  // The mode was chosen at the previous step; -1 blocks recording.
  if (mode >= 0 && (idle == 0 || (idle == -1 && timed))) RecordMove(ctx, actor, log, mode);
  PrintRows(ctx, log);
  int32_t next = 0;
  // A set sign bit keeps the chain going; otherwise mode 0 makes the next record start at row 0.
  // While either timer is nonzero, -1 prevents a second row for the same move.
  if (S(actor + kActorMoveFlags) < 0) next = timed ? -1 : idle == -1 ? 2 : 1;
  Put16(log.Mode(), next);
}

}  // namespace

GUEST_FUNCTION(00037470) {
  const uint32_t a = Arg(ctx, 0);
  Print(ctx, 0x1416E8, {S(a + 536), S(a + 540), S(a + 544), S(a + 548), S(a + 556)});
  guest::Return(ctx);
}

GUEST_FUNCTION(000374B0) {
  const uint32_t a = Arg(ctx, 0);
  Print(ctx, 0x141768, {S(a + 560), S(a + 564), S(a + 316)});
  Print(ctx, 0x141744, {S(a + 616), S(a + 620), S(a + 624), S(a + 628)});
  Print(ctx, 0x141720, {S(a + 632), S(a + 636), S(a + 640), S(a + 644)});
  Print(ctx, 0x141710, {S(a + 652), S(a + 656)});
  guest::Return(ctx);
}

GUEST_FUNCTION(00037540) {
  const uint32_t a = Arg(ctx, 0);
  Print(ctx, 0x1417AC, {S(a + 660), S(a + 664), S(a + 668), S(a + 672), S(a + 676)});
  Print(ctx, 0x141780, {S(a + 680), S(a + 684), S(a + 688), S(a + 692), S(a + 568)});
  guest::Return(ctx);
}

GUEST_FUNCTION(000375C0) {
  const uint32_t actor = Arg(ctx, 0), w = Arg(ctx, 1);
  // An unknown table entry is jumped to, and that code does the return; a word above 5 prints
  // nothing.
  if (w <= 5 && kFlagWords.Case(w) == guest::JumpTable::kUnknown) return kFlagWords.Jump(ctx, w);
  FlagNames(ctx, actor, w);
  guest::Return(ctx);
}

GUEST_FUNCTION(000375B0) {
  Result(ctx, S(kAttackNames + 4 * Arg(ctx, 0)));
}

GUEST_FUNCTION(00038230) {
  MoveLogStep(ctx, Arg(ctx, 0));
  guest::Return(ctx);
}

// The row-printing loop of the move log on its own, for the actor at its
// first stack argument.
GUEST_FUNCTION(0003849D) {
  const uint32_t actor = Arg(ctx, 0);
  if (HasMotion(actor)) PrintRows(ctx, MoveLog{R(actor + kActorPort)});
  guest::Return(ctx);
}

GUEST_FUNCTION(00049FF0) {
  const uint32_t r = Arg(ctx, 0);
  // Split into whole 60s and hundredths of the rest: 125 prints as 2 and 5 * 100 / 60 = 8.
  const int32_t timer = S(r + 16);
  Print(ctx, 0x142A5C,
        {S(r), S(r + 4), S(r + 8), S(r + 12), timer, timer / 60, timer % 60 * 100 / 60});
  Print(ctx, 0x142A18,
        {S(r + 20), S(r + 24), S(r + 28), S(r + 32), S(r + 36), S(r + 40), S(r + 44), S(r + 48)});
  guest::Return(ctx);
}
