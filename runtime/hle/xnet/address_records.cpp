/*
 * Builds address records and chooses which address one should name: the own record is computed
 * from the local address, others come from the shared peer table.
 */
#include "runtime/hle/xnet/address_records.h"

#include <cstring>

#include "runtime/hle/xnet/addressing.h"

namespace xnet {

std::unordered_map<uint32_t, AddressRecord> g_peers;
KeyId g_kid{};

AddressRecord OwnRecord(uint32_t address) {
  AddressRecord r{};
  std::memcpy(r.data(), &address, 4);
  r[10] = 0x00;
  r[11] = 0x50;
  // The last three bytes repeat the address's upper three: 0x0A01A8C0 ends in A8 01 0A.
  r[12] = 0xF2;
  r[13] = static_cast<uint8_t>(address >> 8);
  r[14] = static_cast<uint8_t>(address >> 16);
  r[15] = static_cast<uint8_t>(address >> 24);
  return r;
}

uint32_t RecordTarget(uint32_t address, uint32_t local, int instance,
                      const std::function<uint32_t()>& join, uint32_t remote) {
  // join runs only for a private address other than the local one, with instance 0.
  if (address == local || !IsPrivate(address) || instance != 0) return address;
  const uint32_t j = join();
  if (j != 0 && !IsPrivate(j)) return j;
  return remote != 0 ? remote : address;
}

AddressRecord RecordOf(uint32_t address, uint32_t local) {
  if (address == 0 || address == local) return OwnRecord(local);
  const auto it = g_peers.find(address);
  if (it != g_peers.end()) return it->second;
  // An unknown peer gets its address and zeros elsewhere; nothing is added to the table.
  AddressRecord r{};
  std::memcpy(r.data(), &address, 4);
  return r;
}

}  // namespace xnet
