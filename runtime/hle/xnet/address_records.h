// The console's 36-byte network address records of machines, and their
// conversion to and from IPv4 addresses. Records the game hands in are kept
// whole and handed back as they came; only the address at +0 is read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace xnet {

constexpr uint32_t kRecordSize = 36;
using AddressRecord = std::array<uint8_t, kRecordSize>;
using KeyId = std::array<uint8_t, 8>;

// Guarded by g_lock: records by the address they were converted to, and the
// key id the game registered last.
extern std::unordered_map<uint32_t, AddressRecord> g_peers;
extern KeyId g_kid;

// The record of a machine made here: the address at +0 and a hardware
// address 00-50-F2 plus the address's last three octets at +10.
AddressRecord OwnRecord(uint32_t address);

// The address a record naming `address` stands for. On instance 0, a
// private address other than the own one names a machine behind the peer's
// address translation: it becomes the join address when that is public,
// else the last public peer heard from, if any. `join` is asked only then.
uint32_t RecordTarget(uint32_t address, uint32_t local, int instance,
                      const std::function<uint32_t()>& join, uint32_t remote);

// The record to hand back for `address` (the caller holds g_lock).
AddressRecord RecordOf(uint32_t address, uint32_t local);

}  // namespace xnet
