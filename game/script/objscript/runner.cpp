// The object-script runner: the task handler of every group. Each frame it
// steps the group's animators, runs each thread from its program counter and
// its per-frame script, and ends the group in the same frame once a script
// has moved its state off "running". Events (message 0x800) restart the
// threads that await the posted code; message bit 0 kills the group.
//
// The states pick their body through the image's byte and jump tables; the
// bodies fall through into one another (start, run, end, exit, nothing).
#include "game/floatcmds/group_models.h"
#include "game/pads/pause.h"
#include "game/script/objscript/records.h"
#include "game/script/objscript/run_script.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace {

using namespace game::script::objscript;

constexpr uint32_t kStateBytes = 0x94E94;
constexpr uint32_t kKill = 1, kEvent = 0x800;

constexpr uint32_t kBodies[] = {0x94D86, 0x94D8D, 0x94E2B, 0x94E39, 0x94E78};
constexpr guest::JumpTable kStates{"object-script states", 0x94E80, kBodies};
enum Body { kStart, kRun, kEnd, kExit, kNothing };

guest::Ref<uint32_t> W(uint32_t record, uint32_t offset) {
  return guest::At<uint32_t>(record + offset);
}
bool Paused() {
  return guest::Read16(pads::pause::kWord) != 0;
}

// A thread's wait counter: 0 runs, a negative count waits for an event, a
// positive count runs in the frame it reaches 0.
bool Due(uint32_t t) {
  const int32_t w = static_cast<int32_t>(guest::Read32(t + thread::kWait));
  if (w == 0) return true;
  if (w < 0) return false;
  guest::Write32(t + thread::kWait, w - 1);
  return w - 1 == 0;
}

// The main body from the program counter. The counter is written before
// every instruction but the first, so the one that ends the turn is where the
// thread resumes unless it moved the counter itself.
void RunMain(X86Context& ctx, uint32_t g, uint32_t t) {
  uint32_t ip = W(t, thread::kPc);
  if (ip != 0) ip = Step(ctx, g, t, ip);
  while (ip != 0) {
    W(t, thread::kPc) = ip;
    ip = Step(ctx, g, t, ip);
  }
}

void RunThreads(X86Context& ctx, uint32_t g) {
  if (!Paused()) {
    ctx.eax = g + group::kAnimators;
    guest::Call(ctx, sub_00094920);
  }
  for (uint32_t k = 0; k < Count(g, group::kThreadCount); ++k) {
    const uint32_t t = ThreadAt(g, k);
    if (!Paused() && Due(t)) RunMain(ctx, g, t);
    if (const uint32_t every = W(t, thread::kFrameScript)) RunScript(ctx, g, t, every);
  }
}

uint32_t Event(X86Context& ctx, uint32_t g) {
  if (guest::Read32(kEventCode) == kEndEvent &&
      (W(g, group::kFlags) & group::kIgnoresEndEvent) == 0) {
    W(g, group::kState) = group::kEnded;
    return 1;
  }
  if (guest::Read32(kEventTarget) != W(g, group::kId)) return 0;
  for (uint32_t k = 0; k < Count(g, group::kThreadCount); ++k) {
    const uint32_t t = ThreadAt(g, k);
    if (W(t, thread::kEventCode) != guest::Read32(kEventCode)) continue;
    W(t, thread::kPc) = W(t, thread::kEventRestart);
    W(t, thread::kEventCode) = 0;
    W(t, thread::kWait) = 0;
    guest::Call(ctx, sub_0007BEF0);
  }
  return 0;
}

// The frame: the body the state selects and the ones it falls through into.
void Frame(X86Context& ctx, uint32_t g) {
  const uint32_t state = W(g, group::kState);
  ctx.eax = 0;
  if (state > group::kLastState) return guest::Return(ctx);
  const uint32_t index = guest::ByteTableEntry(kStateBytes, state);
  const int body = kStates.Case(index);
  if (body == guest::JumpTable::kUnknown) return kStates.Jump(ctx, index);
  switch (body) {
    case kStart:
      W(g, group::kState) = group::kRunning;
      [[fallthrough]];
    case kRun:
      RunThreads(ctx, g);
      if (W(g, group::kState) == group::kRunning) break;
      [[fallthrough]];
    case kEnd:
      if ((W(g, group::kFlags) & group::kKeepObjects) == 0) guest::Call(ctx, sub_000923D0, {g});
      [[fallthrough]];
    case kExit:
      for (uint32_t k = 0; k < Count(g, group::kThreadCount); ++k) {
        const uint32_t t = ThreadAt(g, k);
        if (const uint32_t exit = W(t, thread::kLateScript)) RunScript(ctx, g, t, exit);
      }
      guest::Call(ctx, sub_00094870, {g});
      break;
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(00094CC0) {
  const uint32_t g = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  if (message == 0) return Frame(ctx, g);
  ctx.eax = 0;
  if (message & kKill) {
    W(g, group::kState) = group::kKilled;
    ctx.eax = 1;
  } else if (message & kEvent) {
    ctx.eax = Event(ctx, g);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00094870) {
  const uint32_t g = guest::Arg(ctx, 0);
  // The animators go back without being unlinked: the group goes with them.
  for (uint32_t n = W(g, group::kAnimatorsNext); W(n, node::kOwner) != node::kHead;
       n = W(n, node::kNext)) {
    Give(kAnimatorPool, W(n, node::kOwner));
  }
  for (uint32_t k = 0; k < Count(g, group::kThreadCount); ++k) Give(kThreadPool, ThreadAt(g, k));
  for (uint32_t k = 0; k < Count(g, group::kEntryCount); ++k) {
    const uint32_t e = EntryAt(g, k);
    Give(kEntryPool, e);
    if (const uint32_t record = W(e, entry::kRecord)) Give(kEntryRecordPool, record);
  }
  guest::Call(ctx, sub_0007C010, {g});
  guest::Return(ctx);
}
