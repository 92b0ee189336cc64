/*
 * Creates, finds and releases load requests, which come from a fixed pool and stay in one linked
 * list until released. The first ask for a name creates a request, later asks find it by that
 * name, and the ask that finds it done takes the result and gives the slot back. In between, the
 * loader step works through the same list and sets the done bit. RequestQueueInit has to run
 * first: without a pool no request can be created.
 */
#include "game/files/load_queue.h"

#include <atomic>

#include "game/files/file_cache.h"
#include "game/files/files.h"
#include "game/files/node_list.h"
#include "game/heap/free_list_pool.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

using namespace game::files;
using namespace game::files::queue;
namespace list = game::files::node_list;

namespace {

constexpr uint32_t kAskAgain = 0xFFFFFFFF;

int16_t InUse() {
  return static_cast<int16_t>(guest::Read16(kInUse));
}

template <class Visit>
void ForEachRequest(Visit visit) {
  if (guest::Read32(kPool) != 0) list::ForEach(kMarker, visit);
}

// Collects a finished request (its data, or for the cache kind its size) or
// queues a new one of `kind`; -1 while the file is being read, and when the
// queue has no free slot (the caller asks again next frame).
uint32_t Request(X86Context& ctx, uint32_t name, uint32_t kind, uint32_t result_field,
                 uint32_t group) {
  const uint32_t r = guest::Call(ctx, sub_00078CE0, {name});
  if (r != 0) {
    // Done counts only without a poll error: bits 0x102 mask to 0x100 and are collected, while
    // 0x302 masks to 0x300 and the caller keeps waiting.
    if ((guest::Read32(r + kBits) & (kDone | kPollError)) != kDone) return kAskAgain;
    // Must be read before the release, which zeroes the data word. A file that could not be opened
    // gives 0 here.
    const uint32_t result = guest::Read32(r + result_field);
    guest::Call(ctx, sub_00078EA0, {r});
    return result;
  }
  const uint32_t created = guest::Call(ctx, sub_00078F60, {name});
  if (created == 0) return kAskAgain;
  guest::Write32(created + kBits, kind);
  // The loader's first two visits to the request only count this down; the third opens the file.
  guest::Write32(created + kWait, kFramesBeforeStart);
  // Size 0 makes the loader use the file's own size rounded up to 2048, so 5000 bytes become 6144.
  for (uint32_t field : {kData, kOffset, kSize, kPhase}) guest::Write32(created + field, 0);
  guest::Write32(created + kGroup, group);
  return kAskAgain;
}

}  // namespace

GUEST_FUNCTION(00078E20) {
  const int32_t slots = static_cast<int32_t>(guest::Arg(ctx, 0));
  guest::Write16(kInUse, 0);
  uint32_t pool = 0;
  if (slots > 0)
    pool = guest::Call(ctx, sub_0007A410, {static_cast<uint32_t>(slots), kRequestSize});
  guest::Write16(kCapacity, pool ? static_cast<uint16_t>(slots) : 0);
  guest::Write32(kPool, pool);
  if (pool != 0) {
    const uint32_t words[5] = {0, 0, 20, 0, 0};
    for (uint32_t i = 0; i < 5; ++i) guest::Write32(kWorker + 4 * i, words[i]);
  }
  list::Init(kMarker);
  guest::Return(ctx);
}

// RequestCreate(name) -> the request, or 0 when every slot is taken.
GUEST_FUNCTION(00078F60) {
  static std::atomic<uint32_t> s_full{0};
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t pool = guest::Read32(kPool);
  // The pool's first word heads the free list, and each free element's first word links to the
  // next.
  const uint32_t element = pool ? guest::Read32(pool) : 0;
  ctx.eax = 0;
  if (element == 0) {
    if (logx::FirstFew(s_full, 1))
      logx::Write(3, "files: the load queue is full; \"%s\" waits for a free slot",
                  ReadName(name).c_str());
    return guest::Return(ctx);
  }
  guest::Write32(pool, guest::Read32(element));
  const uint32_t r = element + 4;
  guest::Write16(kInUse, static_cast<uint16_t>(InUse() + 1));
  guest::Fill(r, 0, kRequestSize);
  guest::Write32(r + kRecord + file_record::kHandle, kNotOpen);
  // The loader picks the first unfinished request from the head, so linking at the tail keeps the
  // order of creation.
  list::LinkAtTail(kMarker, r + kNode, r);
  // RequestFind cuts names the same way, so a longer name still matches its request.
  WriteName(r + kName, LastChars(ReadName(name), kNameChars));
  ctx.eax = r;
  guest::Return(ctx);
}

GUEST_FUNCTION(00078CE0) {
  const std::string name = LastChars(ReadName(guest::Arg(ctx, 0)), kNameChars);
  ctx.eax = 0;
  ForEachRequest([&](uint32_t r) {
    if (kernel::ReadCString(r + kName, kNameChars + 1) == name) ctx.eax = r;
    return ctx.eax == 0;
  });
  guest::Return(ctx);
}

// The data word is cleared but its block is not freed, so Request can still hand the block to its
// caller.
GUEST_FUNCTION(00078EA0) {
  const uint32_t r = guest::Arg(ctx, 0);
  if (r != 0) {
    guest::Write16(kInUse, static_cast<uint16_t>(InUse() - 1));
    for (uint32_t field : {kBits, kData, kWait}) guest::Write32(r + field, 0);
    guest::Write8(r + kName, 0);
    list::Unlink(r + kNode);
    const uint32_t pool = guest::Read32(kPool);
    guest::Write32(r - 4, guest::Read32(pool));
    guest::Write32(pool, r - 4);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00078EF0) {
  if (guest::Read32(kPool) != 0) {
    ForEachRequest([&](uint32_t r) {
      guest::Call(ctx, sub_00078EA0, {r});
      return true;
    });
    if (InUse() != 0) Violation(ctx, "files: requests left in use after clearing the queue");
  }
  guest::Return(ctx);
}

// Finished requests that nobody has collected are not counted, so 0 does not mean that every slot
// is free.
GUEST_FUNCTION(00078CA0) {
  uint32_t pending = 0;
  ForEachRequest([&](uint32_t r) {
    if ((guest::Read32(r + kBits) & kDone) == 0) ++pending;
    return true;
  });
  ctx.eax = pending;
  guest::Return(ctx);
}

GUEST_FUNCTION(00078FF0) {
  ctx.eax = Request(ctx, guest::Arg(ctx, 0), kIntoGame, kData, 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(00079050) {
  ctx.eax = Request(ctx, guest::Arg(ctx, 0), kIntoTop, kData, 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(000790B0) {
  ctx.eax = Request(ctx, guest::Arg(ctx, 0), kIntoEngine, kData, 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(00079110) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t group = guest::Arg(ctx, 1);
  const std::string text = ReadName(name);
  ctx.eax = 0;
  for (uint32_t refused : kRefusedNames)
    if (text.find(ReadName(refused)) != std::string::npos) return guest::Return(ctx);
  // The cache is asked only when no request has this name. The loader fills the cache before it
  // marks the request done, so asking the cache first would answer from there and leave the
  // finished request holding its slot.
  if (guest::Call(ctx, sub_00078CE0, {name}) == 0) {
    if (const uint32_t cached = guest::Call(ctx, sub_00078360, {name})) {
      ctx.eax = guest::Read32(cached + cache::kFound);
      return guest::Return(ctx);
    }
  }
  // The size is the result here because the loader has already freed the data block and zeroed its
  // word.
  ctx.eax = Request(ctx, name, kIntoCache, kSize, group);
  guest::Return(ctx);
}
