// The file source reads with the system library's overlapped ReadFile on
// the caller's thread and reports each packet done at the next work call,
// as the library does. Its state is host side, keyed by the guest object.
// Release drops the pending packets without writing to them again: their
// buffers go away with the stream that owns them.
#include "runtime/hle/dsound/file_source.h"

#include <map>
#include <mutex>
#include <vector>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/last_error.h"
#include "runtime/kernel/memory.h"

namespace {

constexpr uint32_t kObjectSize = 16;
constexpr uint32_t kMethodSlots = 10;
constexpr uint32_t kPending = 0x8000000A;
constexpr uint32_t kBusy = 0x80004005;
constexpr uint32_t kNotImplemented = 0x80004001;
constexpr auto kStd = guest::Convention::kStdcall;

// A read that has finished but is not yet reported to the game. Either address may be 0, and Work
// then skips that word.
struct Done {
  uint32_t status_word, size_word, bytes;
};

// Host-side state of one file source. The length of done is the number of packets in flight, since
// an entry stays there from the end of its read until Work takes it.
struct Source {
  uint32_t handle = 0;
  uint32_t max_in_flight = 1;
  uint32_t references = 1;
  uint64_t position = 0;
  std::vector<Done> done;
};

std::mutex g_sources_lock;
std::map<uint32_t, Source> g_sources;

// Runs body on the object's Source under g_sources_lock and returns its status, or kBusy for an
// unknown object. The lock is not recursive, so body must not call WithSource again, and guest
// calls belong outside it.
template <class Body>
uint32_t WithSource(uint32_t object, Body&& body) {
  std::lock_guard<std::mutex> lock(g_sources_lock);
  auto it = g_sources.find(object);
  return it == g_sources.end() ? kBusy : body(it->second);
}

void Release(X86Context& ctx, uint8_t*) {
  const uint32_t object = guest::Arg(ctx, 0);
  ctx.eax = WithSource(object, [&](Source& s) -> uint32_t {
    if (--s.references > 0) return s.references;
    // The erase destroys s, so only the captured object address may be used after it.
    g_sources.erase(object);
    mem::FreeSystem(object);
    return 0;
  });
  guest::Return(ctx, 4);
}

// The read runs here, outside the lock; its packet is reported at the next
// work call.
void Process(X86Context& ctx, uint8_t*) {
  const uint32_t object = guest::Arg(ctx, 0), packet = guest::Arg(ctx, 2);
  uint32_t handle = 0;
  uint64_t position = 0;
  uint32_t status = WithSource(object, [&](Source& s) -> uint32_t {
    // With max_in_flight 1, a second packet before the next Work call is refused with kBusy.
    if (s.done.size() >= s.max_in_flight) return kBusy;
    handle = s.handle;
    position = s.position;
    return 0;
  });
  // A packet of 0 reads nothing and just returns whether there is room for another.
  if (status == 0 && packet != 0) {
    const uint32_t buffer = guest::Read32(packet), count = guest::Read32(packet + 4);
    const uint32_t size_word = guest::Read32(packet + 8), status_word = guest::Read32(packet + 12);
    // The 24 bytes on the guest stack are a 20-byte overlapped record and the word for the byte
    // count. Lowering esp first keeps the calls below from pushing their arguments over them.
    ctx.esp -= 24;
    const uint32_t record = ctx.esp, done_word = ctx.esp + 20;
    guest::Fill(record, 0, 24);
    guest::Write64(record + xapi::overlapped::kOffset, position);
    guest::Call(ctx, sub_000DEDFB, {handle, buffer, count, 0, record}, {}, kStd);
    // The read's own answer is ignored, because an overlapped read may report failure while merely
    // pending. The final 1 asks this call to wait, so its answer decides success and the byte
    // count is final.
    const bool ok = guest::Call(ctx, sub_000DF311, {handle, record, done_word, 1}, {}, kStd) != 0;
    const uint32_t bytes = guest::Read32(done_word);
    ctx.esp += 24;
    if (!ok) {
      const uint32_t error = xapi::LastError();
      // The low 16 bits of the system error go into an HRESULT: error 38, end of file, becomes
      // 0x80070026.
      status = 0x80070000u | (error & 0xFFFF);
    } else {
      if (status_word) guest::Write32(status_word, kPending);
      // The source is looked up again because it may have been released during the read; the
      // status is then kBusy. The position advances by the bytes actually read, not by the count
      // asked for.
      status = WithSource(object, [&](Source& s) -> uint32_t {
        s.position += bytes;
        s.done.push_back({status_word, size_word, bytes});
        return 0;
      });
    }
  }
  ctx.eax = status;
  guest::Return(ctx, 12);
}

// Computes the new position from a snapshot, since the size query is a guest call and must run
// without the lock, then stores it under a second lookup.
void Seek(X86Context& ctx, uint8_t*) {
  const uint32_t object = guest::Arg(ctx, 0), offset = guest::Arg(ctx, 1);
  const uint32_t origin = guest::Arg(ctx, 2), out = guest::Arg(ctx, 3);
  uint64_t position = 0;
  uint32_t handle = 0;
  uint32_t status = WithSource(object, [&](Source& s) -> uint32_t {
    handle = s.handle;
    position = s.position;
    return 0;
  });
  if (status == 0) {
    const int64_t distance = static_cast<int32_t>(offset);
    int64_t from = 0;
    if (origin == 1) from = static_cast<int64_t>(position);
    if (origin == 2) {
      from = guest::Call(ctx, sub_000DF269, {handle, 0}, {}, kStd);
    }
    // From the start the offset counts as unsigned, so 0x80000000 means 2 GiB; otherwise it is
    // signed. From position 100, 0xFFFFFFF6 moves back 10 to 90, while from position 5 the target
    // is -5 and is refused.
    const int64_t target = origin == 0 ? offset : from + distance;
    status = target < 0 ? kBusy : WithSource(object, [&](Source& s) -> uint32_t {
      s.position = static_cast<uint64_t>(target);
      return 0;
    });
    if (status == 0 && out) guest::Write32(out, static_cast<uint32_t>(target));
  }
  ctx.eax = status;
  guest::Return(ctx, 16);
}

void Work(X86Context& ctx, uint8_t*) {
  const uint32_t object = guest::Arg(ctx, 0);
  std::vector<Done> done;
  ctx.eax = WithSource(object, [&](Source& s) -> uint32_t {
    // Taking the whole list at once frees every in-flight place, and the guest words are then
    // written without the lock.
    done.swap(s.done);
    return 0;
  });
  for (const Done& d : done) {
    if (d.size_word) guest::Write32(d.size_word, d.bytes);
    if (d.status_word) guest::Write32(d.status_word, 0);
  }
  guest::Return(ctx, 4);
}

// Slots nothing here uses: (object) with whatever else; the object's own
// count of references is kept by release alone.
void Unused(X86Context& ctx, uint8_t*) {
  ctx.eax = kNotImplemented;
  guest::Return(ctx, 4);
}

uint32_t MethodTable() {
  static const uint32_t s_table = [] {
    const uint32_t table = mem::AllocSystem(4 * kMethodSlots, 16);
    for (uint32_t i = 0; i < kMethodSlots; ++i) {
      guest::Write32(table + 4 * i, dispatch::HostThunk(&Unused));
    }
    // Each slot is 4 bytes, so offsets 4, 16, 28 and 36 are slots 1, 4, 7 and 9; the others keep
    // Unused.
    guest::Write32(table + 4, dispatch::HostThunk(&Release));
    guest::Write32(table + 16, dispatch::HostThunk(&Process));
    guest::Write32(table + 28, dispatch::HostThunk(&Seek));
    guest::Write32(table + 36, dispatch::HostThunk(&Work));
    return table;
  }();
  return s_table;
}

}  // namespace

namespace dsound {
// Counts reads finished but not yet reported by Work; an unknown or released object gives 0.
uint32_t FileSourcePending(uint32_t object) {
  std::lock_guard<std::mutex> lock(g_sources_lock);
  auto it = g_sources.find(object);
  return it == g_sources.end() ? 0 : static_cast<uint32_t>(it->second.done.size());
}
}  // namespace dsound

GUEST_FUNCTION(000FD7F0) {
  const uint32_t handle = guest::Arg(ctx, 0), in_flight = guest::Arg(ctx, 1);
  const uint32_t out = guest::Arg(ctx, 2);
  const uint32_t table = MethodTable();
  const uint32_t object = table ? mem::AllocSystem(kObjectSize, 16) : 0;
  if (object == 0) {
    ctx.eax = 0x8007000E;
  } else {
    guest::Fill(object, 0, kObjectSize);
    guest::Write32(object, table);
    {
      std::lock_guard<std::mutex> lock(g_sources_lock);
      Source& s = g_sources[object];
      s.handle = handle;
      // A limit of 0 would make Process refuse every packet, so it is raised to 1.
      s.max_in_flight = in_flight ? in_flight : 1;
    }
    ctx.eax = 0;
  }
  // On failure this writes 0, so the game never keeps a stale pointer beside the out-of-memory
  // status.
  guest::Write32(out, object);
  guest::Return(ctx, 12);
}
