// IdHashTable: 32-bit ids to 32-bit values in 101 buckets (key mod 101,
// unsigned) of nodes from one FixedPool; table 0 names the default table.
#include "game/engine/engine_start.h"
#include "game/pools/fixed_pool.h"
#include "runtime/cpu/guest_call.h"

using namespace game::id_hash;

namespace {

uint32_t Bucket(uint32_t table, uint32_t key) {
  return (table != 0 ? table : kDefaultTable) + 4 * (key % kBuckets);
}

// The link word that points at the node holding `key`, or 0.
uint32_t LinkTo(uint32_t table, uint32_t key) {
  for (uint32_t link = Bucket(table, key); guest::Read32(link) != 0; link = guest::Read32(link)) {
    if (guest::Read32(guest::Read32(link) + 4) == key) return link;
  }
  return 0;
}

}  // namespace

GUEST_FUNCTION(00016770) {
  const uint32_t link = LinkTo(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  const uint32_t found = guest::Arg(ctx, 2);
  if (found != 0) guest::Write32(found, link != 0);
  ctx.eax = link != 0 ? guest::Read32(guest::Read32(link) + 8) : 0;
  guest::Return(ctx);
}

// An existing key gets the new value; a new key a node at the bucket's head.
// With the pool exhausted nothing is inserted and the result is 0.
GUEST_FUNCTION(000167D0) {
  const uint32_t table = guest::Arg(ctx, 0), key = guest::Arg(ctx, 1), value = guest::Arg(ctx, 2);
  uint32_t node = 0;
  if (const uint32_t link = LinkTo(table, key)) {
    node = guest::Read32(link);
  } else {
    node = guest::Call(ctx, sub_0001C460, {kNodePool});
    if (node != 0) {
      const uint32_t bucket = Bucket(table, key);
      guest::Write32(node, guest::Read32(bucket));
      guest::Write32(node + 4, key);
      guest::Write32(bucket, node);
    }
  }
  if (node != 0) guest::Write32(node + 8, value);
  ctx.eax = node;
  guest::Return(ctx);
}

GUEST_FUNCTION(00016840) {
  if (const uint32_t link = LinkTo(guest::Arg(ctx, 0), guest::Arg(ctx, 1))) {
    const uint32_t node = guest::Read32(link);
    guest::Write32(link, guest::Read32(node));
    guest::Call(ctx, sub_0001C500, {kNodePool, node});
  }
  guest::Return(ctx);
}

// The nodes still in the table are not given back to the pool.
GUEST_FUNCTION(00016750) {
  guest::Fill(kDefaultTable, 0, 4 * kBuckets);
  guest::Return(ctx);
}

GUEST_FUNCTION(00016720) {
  ctx.eax = kNodePool;
  guest::Return(ctx);
}

GUEST_FUNCTION(00016730) {
  guest::Call(ctx, sub_0001C520, {kNodePool, 12, 4});
  guest::Return(ctx);
}
