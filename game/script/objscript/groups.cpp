// Making object-script groups and giving them objects: a group over free
// instances of a model set (each marked as taken, its nodes reset from the
// image's template), a group with empty entries, and attaching a free
// instance to one entry later. Every shortage undoes what the call did and
// answers 0; instances already marked are handed back (0x20000 cleared, bit 0
// set).
//
// Each routine keeps the registers it saves (and the creator its array of
// chosen instances) on the guest stack, because the game can enter its
// failure loop directly: sub_00094779, sub_0009D40A and sub_0009D5AD are
// those loops, and the routines' own failures run through the same code.
//
//   sub_00094740: ebp, ebx, edi, esi from the top, then the return address
//   sub_0009D1A0: inst[0..7], then ebp, ebx, edi, esi, the return address
//   sub_0009D460: ebp, ebx, edi, esi, the return address
#include "game/maths/matrix_basic.h"
#include "game/model/model_instance.h"
#include "game/script/objscript/records.h"
#include "game/script/objscript/run_script.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

namespace {

using namespace game::script::objscript;
namespace model = game::model;

constexpr uint32_t kNodeTemplate = 0x9606A8;  // 64 bytes
constexpr uint32_t kTemplateBytes = 64;
constexpr uint32_t kLocals = 4 * group::kMaxThreads;  // the creator's chosen instances
constexpr uint32_t kFirstFree = 0xFFFFFFFF;

guest::Ref<uint32_t> W(uint32_t record, uint32_t offset) {
  return guest::At<uint32_t>(record + offset);
}

void SaveRegisters(X86Context& ctx) {
  guest::Push(ctx, ctx.esi);
  guest::Push(ctx, ctx.edi);
  guest::Push(ctx, ctx.ebx);
  guest::Push(ctx, ctx.ebp);
}
void ReturnZero(X86Context& ctx) {
  ctx.ebp = guest::Pop(ctx);
  ctx.ebx = guest::Pop(ctx);
  ctx.edi = guest::Pop(ctx);
  ctx.esi = guest::Pop(ctx);
  ctx.eax = 0;
  guest::Return(ctx);
}
// Argument i of a routine whose saved registers (and `locals` bytes) are on
// the stack.
uint32_t SavedArg(const X86Context& ctx, uint32_t locals, int i) {
  return guest::Read32(ctx.esp + locals + 16 + 4 + 4 * i);
}

void HandBack(uint32_t instance) {
  W(instance, model::kInstanceFlags) =
      (W(instance, model::kInstanceFlags) & ~(model::kNotSelectable | 1u)) + 1;
}
void MarkTaken(uint32_t instance) {
  W(instance, model::kInstanceFlags) =
      (W(instance, model::kInstanceFlags) & model::kOwnsChain) | model::kNotSelectable;
}

void ResetNodes(X86Context& ctx, uint32_t instance) {
  const uint32_t nodes = W(instance, model::kInstanceNodes);
  for (uint32_t k = 0; k < W(instance, model::kInstanceNodeCount); ++k) {
    const uint32_t n = nodes + model::kModelNodeSize * k;
    for (uint32_t b = 0; b < kTemplateBytes; b += 4)
      guest::Write32(n + model::kModelNodePosition + b, guest::Read32(kNodeTemplate + b));
    guest::Call(ctx, sub_000327E0, {n + model::kModelNodeBind});
  }
}

void ReturnThreads(uint32_t g, uint32_t from) {
  for (uint32_t k = from; k < Count(g, group::kThreadCount); ++k) Give(kThreadPool, ThreadAt(g, k));
}

// A new group's task, zeroed, with `extra` + 1 threads, thread 0 at `start`.
// Answers the group, or 0 when no task could be made; `threads_ok` is false
// when the thread pool ran dry (the group is then half-made).
uint32_t NewGroup(X86Context& ctx, uint32_t start, int32_t extra, uint32_t priority,
                  bool& threads_ok) {
  threads_ok = true;
  const uint32_t g =
      guest::Call(ctx, sub_0007BDA0, {priority, kRunnerHandler, guest::Read32(kGroupPool)});
  if (g == 0) return 0;
  guest::Fill(g, 0, group::kSize);
  for (int32_t k = 0; k <= extra; ++k) {
    const uint32_t t = Take(kThreadPool);
    W(g, group::kThreads + 4 * k) = t;
    if (t == 0) {
      threads_ok = false;
      return g;
    }
    guest::Fill(t, 0, 4 * thread::kSlots);
    W(t, thread::kGroup) = g;
    W(g, group::kThreadCount) = W(g, group::kThreadCount) + 1;
  }
  W(ThreadAt(g, 0), thread::kPc) = start;
  return g;
}

void FinishGroup(uint32_t g) {
  W(g, group::kFlags) = 0;
  W(g, group::kState) = 0;
  for (uint32_t head : {group::kAnimators, group::kSecondList}) {
    W(g, head) = node::kHead;
    W(g, head + 4) = g + head;
    W(g, head + 8) = g + head;
  }
}

bool TooMany(int32_t extra, int32_t count) {
  // A negative thread count would leave thread 0's start address nowhere.
  return extra < 0 || extra >= static_cast<int32_t>(group::kMaxThreads) ||
         count > static_cast<int32_t>(group::kMaxThreads);
}

// The creator's undo from entry ecx on: entries back, every chosen instance
// handed back, the task deleted.
void UndoCreate(X86Context& ctx) {
  const uint32_t g = ctx.ebx;
  for (uint32_t k = ctx.ecx; k < Count(g, group::kEntryCount); ++k) Give(kEntryPool, EntryAt(g, k));
  const int32_t objects = static_cast<int32_t>(ctx.esi);
  for (int32_t i = 0; i < objects; ++i) HandBack(guest::Read32(ctx.esp + 4 * i));
  guest::Call(ctx, sub_0007C010, {g});
  ctx.esp += kLocals;
  ReturnZero(ctx);
}
void FailCreate(X86Context& ctx, uint32_t g, uint32_t objects) {
  ReturnThreads(g, 0);
  ctx.ebx = g;
  ctx.ecx = 0;
  ctx.edx = g + group::kEntries;
  ctx.esi = objects;
  UndoCreate(ctx);
}

void UndoEmpty(X86Context& ctx) {
  const uint32_t g = ctx.edx;
  for (uint32_t k = ctx.ecx; k < Count(g, group::kEntryCount); ++k) Give(kEntryPool, EntryAt(g, k));
  guest::Call(ctx, sub_0007C010, {g});
  ReturnZero(ctx);
}

// The attach's destroy from thread ecx on: threads back, entries back with
// their instances handed back, the task deleted.
void Destroy(X86Context& ctx) {
  const uint32_t g = ctx.esi;
  ReturnThreads(g, ctx.ecx);
  for (uint32_t k = 0; k < Count(g, group::kEntryCount); ++k) {
    const uint32_t e = EntryAt(g, k);
    if (W(e, entry::kFlags) != 0) HandBack(W(e, entry::kInstance));
    Give(kEntryPool, e);
  }
  guest::Call(ctx, sub_0007C010, {g});
  ReturnZero(ctx);
}

}  // namespace

GUEST_FUNCTION(0009D1A0) {
  SaveRegisters(ctx);
  ctx.esp -= kLocals;
  const uint32_t inst = ctx.esp;
  const uint32_t set = SavedArg(ctx, kLocals, 0), start = SavedArg(ctx, kLocals, 1);
  const int32_t extra = static_cast<int32_t>(SavedArg(ctx, kLocals, 2));
  const int32_t objects = static_cast<int32_t>(SavedArg(ctx, kLocals, 3));
  const uint32_t priority = SavedArg(ctx, kLocals, 4);
  auto give_up = [&](int32_t chosen) {
    for (int32_t i = chosen - 1; i >= 0; --i) HandBack(guest::Read32(inst + 4 * i));
    ctx.esp += kLocals;
    ReturnZero(ctx);
  };
  if (TooMany(extra, objects)) return give_up(0);
  for (int32_t i = 0; i < objects; ++i) {
    const uint32_t found = guest::Call(ctx, sub_00072890, {set, kFirstFree});
    if (found == 0) return give_up(i);
    guest::Write32(inst + 4 * i, found);
    MarkTaken(found);
  }
  bool threads_ok = false;
  const uint32_t g = NewGroup(ctx, start, extra, priority, threads_ok);
  if (g == 0) return give_up(objects);
  if (!threads_ok) return FailCreate(ctx, g, objects);
  for (int32_t i = 0; i < objects; ++i) {
    const uint32_t e = Take(kEntryPool);
    W(g, group::kEntries + 4 * i) = e;
    if (e == 0) return FailCreate(ctx, g, objects);
    W(g, group::kEntryCount) = W(g, group::kEntryCount) + 1;
    const uint32_t instance = guest::Read32(inst + 4 * i);
    W(e, entry::kFlags) = 1;
    W(e, entry::kInstance) = instance;
    W(e, entry::kSet) = set;
    W(e, entry::kRecord) = 0;
    ResetNodes(ctx, instance);
  }
  FinishGroup(g);
  ctx.esp += kLocals;
  ReturnZero(ctx);
  ctx.eax = g;
}

GUEST_FUNCTION(0009D40A) {
  UndoCreate(ctx);
}

GUEST_FUNCTION(0009D460) {
  SaveRegisters(ctx);
  const uint32_t start = SavedArg(ctx, 0, 0);
  const int32_t extra = static_cast<int32_t>(SavedArg(ctx, 0, 1));
  const int32_t entries = static_cast<int32_t>(SavedArg(ctx, 0, 2));
  const uint32_t priority = SavedArg(ctx, 0, 3);
  if (TooMany(extra, entries)) return ReturnZero(ctx);
  bool threads_ok = false;
  const uint32_t g = NewGroup(ctx, start, extra, priority, threads_ok);
  if (g == 0) return ReturnZero(ctx);
  auto fail = [&] {
    ReturnThreads(g, 0);
    ctx.edx = g;
    ctx.ecx = 0;
    ctx.esi = g + group::kEntries;
    UndoEmpty(ctx);
  };
  if (!threads_ok) return fail();
  for (int32_t i = 0; i < entries; ++i) {
    const uint32_t e = Take(kEntryPool);
    W(g, group::kEntries + 4 * i) = e;
    if (e == 0) return fail();
    W(g, group::kEntryCount) = W(g, group::kEntryCount) + 1;
    // +4 and +8 keep what the pool block held until an attach fills them.
    W(e, entry::kFlags) = 0;
    W(e, entry::kRecord) = 0;
  }
  FinishGroup(g);
  ReturnZero(ctx);
  ctx.eax = g;
}

GUEST_FUNCTION(0009D5AD) {
  UndoEmpty(ctx);
}

GUEST_FUNCTION(00094740) {
  SaveRegisters(ctx);
  const uint32_t g = SavedArg(ctx, 0, 0), set = SavedArg(ctx, 0, 1), n = SavedArg(ctx, 0, 2);
  if (n >= Count(g, group::kEntryCount)) return ReturnZero(ctx);
  const uint32_t found = guest::Call(ctx, sub_00072890, {set, kFirstFree});
  if (found == 0) {
    ctx.esi = g;
    ctx.ecx = 0;
    ctx.edx = g + group::kThreads;
    return Destroy(ctx);
  }
  const uint32_t e = EntryAt(g, n);
  W(e, entry::kFlags) = 1;
  W(e, entry::kInstance) = found;
  W(e, entry::kSet) = set;
  ResetNodes(ctx, found);
  MarkTaken(found);
  ReturnZero(ctx);
  ctx.eax = 1;
}

GUEST_FUNCTION(00094779) {
  Destroy(ctx);
}
