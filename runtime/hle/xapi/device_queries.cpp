// The system library's device queries over a device-type record (words +0
// present now, +4 changed, +8 last reported). The console read and cleared
// the record at raised interrupt level; here the ports lock keeps the port
// poller out instead.
#include <cstring>

#include "runtime/cpu/guest_function.h"
#include "runtime/hle/xapi/controller_ports.h"
#include "runtime/kernel/args.h"

using namespace xapi;

// (type) -> the ports present now; they count as reported from here on.
GUEST_REPLACEMENT(0013A415) {
  const uint32_t type = kernel::Args(ctx)[0];
  std::lock_guard lock(g_ports_lock);
  const uint32_t now = guest::Read32(type);
  guest::Write32(type + 4, 0);
  guest::Write32(type + 8, now);
  kernel::ReturnStdcall(ctx, 1, now);
}

// (type, insertions, removals) -> 1 when either mask is not 0. A port pulled
// and plugged in again between two questions is reported as both.
GUEST_REPLACEMENT(0013A437) {
  const kernel::Args a(ctx);
  const uint32_t type = a[0], inserted_at = a[1], removed_at = a[2];
  uint32_t inserted = 0, removed = 0;
  {
    std::lock_guard lock(g_ports_lock);
    const uint32_t changed = guest::Read32(type + 4);
    if (changed != 0) {
      const uint32_t now = guest::Read32(type), reported = guest::Read32(type + 8);
      const uint32_t again = changed & now & reported;
      inserted = (now & ~reported) | again;
      removed = (reported & ~now) | again;
      guest::Write32(type + 4, 0);
      guest::Write32(type + 8, now);
    }
  }
  guest::Write32(inserted_at, inserted);
  guest::Write32(removed_at, removed);
  kernel::ReturnStdcall(ctx, 3, (inserted | removed) != 0);
}

// (handle, capabilities) -> 0. The game reads nothing back from the 25-byte
// record, so it is left cleared.
GUEST_REPLACEMENT(0013A506) {
  const kernel::Args a(ctx);
  guest::Fill(a[1], 0, 25);
  kernel::ReturnStdcall(ctx, 2, 0);
}
