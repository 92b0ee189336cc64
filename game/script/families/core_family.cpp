// The core control-flow family: branches on r21, calls and returns on the
// thread's stack, table-driven and random choices, frame-counted loops and
// waits, the ControlBlock's bits and its input recorder, and the two
// character steps. The bodies that look at the character and its opponent
// are in game/script/character/actor_conditions.cpp.
//
// Choice tables: k (operand byte A) entries of 8 bytes after the header
// word; byte 2 of an entry is its weight or threshold, byte 3 a bonus kind,
// the word at +4 the code target. The instruction ends after the table.
//
// The loop and wait bodies share the ControlBlock's countdown (+24), not a
// thread's: two threads that run such bodies at once count it down together.
#include "game/heap/game_heap.h"
#include "game/script/character/control_block.h"
#include "game/script/character/core_command.h"
#include "game/script/character/input_recorder.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000D8450);  // (env, bank): behaviour step
GUEST_DECLARE(000D95E0);  // (env, bank, keep): input step

namespace game::script {

namespace {

using namespace character;

// Every body of the routine, in its order; 0xDB7BE is the default.
constexpr uint32_t kBodies[] = {
    0xD9AC9, 0xD9AFC, 0xD9B36, 0xD9BA6, 0xD9BF7, 0xD9CF2, 0xD9D12, 0xD9D6B, 0xD9DF3, 0xD9E6F,
    0xD9F72, 0xD9FB9, 0xDA106, 0xDA182, 0xDA195, 0xDA1AF, 0xDA1C7, 0xDA1DF, 0xDA2F2, 0xDA30A,
    0xDA337, 0xDA392, 0xDA3D3, 0xDA433, 0xDA48C, 0xDA4C1, 0xDA4EC, 0xDA509, 0xDA536, 0xDA562,
    0xDA58F, 0xDA5BC, 0xDA5D9, 0xDA5F9, 0xDA617, 0xDA64C, 0xDA677, 0xDA694, 0xDA6C1, 0xDA6ED,
    0xDA71A, 0xDA747, 0xDA764, 0xDA784, 0xDA7A2, 0xDA7C2, 0xDA802, 0xDA822, 0xDA844, 0xDA864,
    0xDA899, 0xDA8DC, 0xDA911, 0xDA928, 0xDA960, 0xDA998, 0xDA9B5, 0xDA9D2, 0xDA9EF, 0xDAA21,
    0xDAA44, 0xDAAA4, 0xDAAC3, 0xDAAE3, 0xDAB03, 0xDAB22, 0xDAB58, 0xDAB77, 0xDAB97, 0xDABE6,
    0xDAC19, 0xDAC39, 0xDAC55, 0xDAC74, 0xDAC94, 0xDACC0, 0xDACDF, 0xDAD01, 0xDAD21, 0xDAD56,
    0xDAD99, 0xDADCE, 0xDADE5, 0xDADFE, 0xDAE17, 0xDAE34, 0xDAE51, 0xDAE6E, 0xDAEB1, 0xDAED0,
    0xDAF19, 0xDAF39, 0xDAF59, 0xDAF78, 0xDAF98, 0xDAFB4, 0xDAFD4, 0xDAFF4, 0xDB043, 0xDB05C,
    0xDB07B, 0xDB098, 0xDB0B8, 0xDB10C, 0xDB176, 0xDB190, 0xDB1B7, 0xDB206, 0xDB298, 0xDB2F6,
    0xDB31F, 0xDB355, 0xDB386, 0xDB3C3, 0xDB3EC, 0xDB41E, 0xDB44F, 0xDB488, 0xDB4A7, 0xDB4C2,
    0xDB4E7, 0xDB509, 0xDB574, 0xDB5EB, 0xDB694, 0xDB6BC, 0xDB710, 0xDB76F, 0xDB7BB, 0xDB7BE};
constexpr uint32_t kDefaultBody = 0xDB7BE;
constexpr guest::JumpTable kCases{"core commands", 0xDB7C8, kBodies};
constexpr Family kFamily{"core", 0xD9A80, 241, &kCases, 0xDB9D0, kDefaultBody};

constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kFreeBuffer = 2;  // operand byte A of the recorder set-up
constexpr uint32_t kKeepRecording = 0xEFFFFFFF;

uint32_t TableEnd(const CoreCommand& core) {
  return core.ip() + 4 + kEntrySize * core.a;
}
uint32_t EntryAt(const CoreCommand& core, uint32_t i) {
  return core.ip() + 4 + kEntrySize * i;
}

// A code target word: 0, or a sum of 0, is no target.
uint32_t Resolve(const Command& c, uint32_t t) {
  return t == 0 ? 0 : Target(c.env, t);
}

// The target word of a two-way (ip + 4 on r21 = 0, else ip + 8) or
// three-way (ip + 4, 8, 12 on r21 > 0, = 0, < 0) choice.
uint32_t TwoWay(const CoreCommand& core) {
  return core.At(Signed(core.c.bank, kCompare) == 0 ? 4 : 8);
}
uint32_t ThreeWay(const CoreCommand& core) {
  const int32_t r = Signed(core.c.bank, kCompare);
  return core.At(r > 0 ? 4 : r == 0 ? 8 : 12);
}

// Jumps to `target`, or continues at `end`.
uint32_t Jump(const CoreCommand& core, uint32_t target, uint32_t end) {
  const uint32_t to = Resolve(core.c, target);
  return to != 0 ? to : end;
}
// Calls `target` returning to `end`; without a target the pushed word is
// taken back off.
uint32_t CallTo(const CoreCommand& core, uint32_t target, uint32_t end) {
  Push(core.c.bank, end);
  const uint32_t to = Resolve(core.c, target);
  return to != 0 ? to : Pop(core.c.bank);
}

// The first entry whose threshold is at least the level value; its target
// word, or 0.
uint32_t ThresholdTarget(const CoreCommand& core) {
  for (uint32_t i = 0; i < core.a; ++i) {
    const uint32_t entry = EntryAt(core, i);
    if (static_cast<int32_t>(guest::Read8(entry + 2)) >= core.level)
      return guest::Read32(entry + 4);
  }
  return 0;
}

int32_t Weight(const CoreCommand& core, uint32_t entry, bool bonus) {
  int32_t w = guest::Read8(entry + 2);
  if (bonus) {
    switch (guest::Read8(entry + 3)) {
      case 4:
        w += core.level >> 6;
        break;
      case 0x10:
        w += core.level >> 4;
        break;
      case 8:
        w += core.level >> 5;
        break;
    }
  }
  return 10 * w;
}

// A weighted random choice: the target word of the chosen entry, or 0. The
// number is drawn even when there is nothing to choose, so that later draws
// stay in step.
uint32_t WeightedTarget(const CoreCommand& core, bool bonus) {
  int32_t total = 0;
  for (uint32_t i = 0; i < core.a; ++i) total += Weight(core, EntryAt(core, i), bonus);
  auto r =
      static_cast<int32_t>(RandomBetween(core.ctx(), core.block, 0, static_cast<uint32_t>(total)));
  for (uint32_t i = 0; i < core.a; ++i) {
    const uint32_t entry = EntryAt(core, i);
    r -= Weight(core, entry, bonus);
    if (r < 0) return guest::Read32(entry + 4);
  }
  return 0;
}

// The frame-counted length drawn from the level: three random bytes scaled
// by 256 - V.
int32_t LevelLength(const CoreCommand& core) {
  int32_t sum = 0;
  for (int i = 0; i < 3; ++i) sum += static_cast<int32_t>(RandomByte(core.ctx(), core.block));
  return sum * (256 - core.level) / 8192 + 1;
}

// One turn of a loop or wait on the countdown: loads it with load() when it
// is idle, counts down, and tells whether the body is done (the countdown
// idle again).
template <typename Load>
bool CountDown(const CoreCommand& core, Load load) {
  const uint32_t at = core.block + cb::kCountdown;
  int32_t count = static_cast<int16_t>(guest::Read16(at));
  if (count == 0) count = static_cast<int16_t>(load());
  count -= 1;
  if (count < 1) {
    guest::Write16(at, 0);
    return true;
  }
  guest::Write16(at, static_cast<uint16_t>(count));
  return false;
}

// A hold that ORs request bits into the block every turn it yields.
uint32_t HoldOr(const CoreCommand& core, bool done) {
  if (done) return core.ip() + 8;
  Requests(core.block) = Requests(core.block) | static_cast<uint32_t>(core.Signed16At(4));
  return 0;
}

uint32_t Wait(const CoreCommand& core, bool done) {
  return done ? core.ip() + 4 : 0;
}

uint32_t EventToggle(const CoreCommand& core) {
  const uint32_t f = Flags(core.block);
  int32_t r = 0;
  if (f & 0x10) {
    r = (f & 8) ? -1 : 1;
    Flags(core.block) = (f ^ 8) & ~0x10u;
  }
  core.SetCompare(r);
  return core.ip() + 4;
}

// Two direction bits as one step: bit 0 becomes bit 1, bit 1 becomes bit 0.
uint32_t DirectionStep(const CoreCommand& core) {
  const Operands o = Operands::B(core.c);
  const uint32_t v = o.B();
  uint32_t w = v;
  if (v & 1) {
    w = (v & ~3u) | 2;
  } else if (v & 2) {
    w = (v & ~3u) + 1;
  }
  SetResult(core.c.bank, w);
  return o.end;
}

uint32_t Recorder(const CoreCommand& core) {
  return core.block + cb::kRecorder;
}

uint32_t RecorderSetUp(const CoreCommand& core) {
  const Operands o = Operands::B(core.c);
  const uint32_t r = Recorder(core);
  if (core.a != kFreeBuffer) {
    guest::Call(core.ctx(), sub_000C0BE0, {r, o.B(), 0, core.a});
  } else if (const uint32_t buffer = guest::Read32(r + rec::kBuffer); buffer != 0) {
    guest::Call(core.ctx(), sub_00079FA0, {heap::kGameHeap, buffer});
    guest::Write32(r + rec::kBuffer, 0);
    guest::Write32(r + rec::kCapacity, 0);
  }
  return o.end;
}

uint32_t RecorderStep(const CoreCommand& core) {
  const uint32_t r = Recorder(core);
  if (core.b == 0) {
    const uint32_t who = core.a != 0 ? core.Opp() : core.act;
    const uint32_t input = guest::Read16(who + 0x36E);
    core.SetCompare(static_cast<int32_t>(guest::Call(core.ctx(), sub_000C0C50, {r, input})));
  } else if (core.b == 2) {
    guest::Call(core.ctx(), sub_000C0C40, {r, kKeepRecording});
  } else {
    guest::Call(core.ctx(), sub_000C0D80, {r});
  }
  return core.ip() + 4;
}

// Replays one recorded value into the request bits. With b = 0 the body
// holds until the end mark; otherwise r21 tells whether the end was reached.
uint32_t Replay(const CoreCommand& core) {
  const uint32_t m = guest::Call(core.ctx(), sub_000C0E50, {Recorder(core)}) & 0xFFFF;
  const bool end = m == rec::kEndMark;
  if (core.b != 0) {
    if (!end) Requests(core.block) = Requests(core.block) | m;
    core.SetCompare(end ? 1 : 0);
    return core.ip() + 4;
  }
  if (end) return core.ip() + 4;
  Requests(core.block) = Requests(core.block) | m;
  return 0;
}

uint32_t Body(Command& c, uint32_t body) {
  CoreCommand core(c);
  const uint32_t ip = c.ip;
  X86Context& ctx = c.ctx;
  const uint32_t block = core.block;
  switch (body) {
    // Branches, calls and choices.
    case 0xD9AC9:
      return Jump(core, TwoWay(core), ip + 12);
    case 0xD9AFC:
      return Jump(core, ThreeWay(core), ip + 16);
    case 0xD9CF2:
      return CallTo(core, TwoWay(core), ip + 12);
    case 0xD9D12:
      return CallTo(core, ThreeWay(core), ip + 16);
    case 0xD9BA6:
      return Jump(core, ThresholdTarget(core), TableEnd(core));
    case 0xD9DF3:
      return CallTo(core, ThresholdTarget(core), TableEnd(core));
    case 0xD9B36:
      return Jump(core, WeightedTarget(core, false), TableEnd(core));
    case 0xD9D6B:
      return CallTo(core, WeightedTarget(core, false), TableEnd(core));
    case 0xD9BF7:
      return Jump(core, WeightedTarget(core, true), TableEnd(core));
    case 0xD9E6F:
      return CallTo(core, WeightedTarget(core, true), TableEnd(core));
    case 0xDB7BB:
      return ip + 4;
    case 0xDB4E7:
      return Operands::B(c).end;

    // Loops and waits on the countdown.
    case 0xD9F72:
      return HoldOr(core, CountDown(core, [&] { return core.Signed16At(6) + 1; }));
    case 0xDA106:
      return HoldOr(core, CountDown(core, [&] { return LevelLength(core); }));
    case 0xDA2F2:
      return Wait(core, CountDown(core, [&] { return static_cast<int32_t>(core.n) + 1; }));
    case 0xDA30A:
      return Wait(core, CountDown(core, [&] {
                    return static_cast<int32_t>((RandomByte(ctx, block) * core.a) >> 8) + 1;
                  }));
    case 0xDA337:
      return Wait(core, CountDown(core, [&] { return LevelLength(core); }));
    case 0xDA433:
      return Wait(core, CountDown(core, [&] {
                    const auto r = static_cast<int32_t>(Random(ctx, block) & 0xF);
                    return ((((core.level >> 4) * r) >> 4) * static_cast<int32_t>(core.a)) >> 4;
                  }));

    // ControlBlock bits.
    case 0xDA182:
      Requests(block) = core.n;
      return ip + 4;
    case 0xDA195:
      Requests(block) = Requests(block) & ~core.n;
      return ip + 4;
    case 0xDA1AF:
      Requests(block) = Requests(block) | core.n;
      return ip + 4;
    case 0xDA1C7:
      Requests(block) = Requests(block) & core.n;
      return ip + 4;
    case 0xDB176:
      Flags(block) = Flags(block) | 0x10;
      guest::Write16(block + cb::kState, 0);
      return ip + 4;
    case 0xDB10C:
      return EventToggle(core);
    case 0xDB190:
      core.SetCompare(static_cast<int32_t>(core.a) - core.level);
      return ip + 4;
    case 0xDB6BC:
      return DirectionStep(core);

    // Set-up, the input recorder and the character steps.
    case 0xDB4C2:
      guest::Call(ctx, sub_000D80B0, {c.env, block});
      guest::Call(ctx, sub_000C0BC0, {Recorder(core)});
      return ip + 4;
    case 0xDB4A7:
      guest::Call(ctx, sub_000D8120, {c.env, block});
      return ip + 4;
    case 0xDB574:
      return RecorderSetUp(core);
    case 0xDB5EB:
      return RecorderStep(core);
    case 0xDB509:
      return Replay(core);
    case 0xDB694:
      SetResult(c.bank, guest::Call(ctx, sub_000C0E10, {Recorder(core), core.b}));
      return ip + 4;
    case 0xDB488:
      guest::Call(ctx, sub_000D8450, {c.env, c.bank});
      return ip + 4;
    case 0xDB76F:
      if (core.b < 2) {
        guest::Call(ctx, sub_000D95E0, {c.env, c.bank, core.b});
      } else {
        guest::Call(ctx, sub_000D8450, {c.env, c.bank});
      }
      return ip + 4;
  }
  uint32_t next = 0;
  if (ActorTestBody(core, body, next)) return next;
  return NoCommand(kFamily, c);
}

}  // namespace

}  // namespace game::script

GUEST_FUNCTION(000D9A80) {
  game::script::RunFamily(ctx, game::script::kFamily, game::script::Body);
}
