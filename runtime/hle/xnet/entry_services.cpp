// Entry points of the network services: start-ups, random bytes and keys,
// address records and name lookups.
#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/xnet/address_records.h"
#include "runtime/hle/xnet/addressing.h"
#include "runtime/hle/xnet/entry_points.h"
#include "runtime/hle/xnet/errors.h"
#include "runtime/hle/xnet/guest_records.h"
#include "runtime/hle/xnet/hook.h"
#include "runtime/hle/xnet/join_address.h"
#include "runtime/hle/xnet/peer_ports.h"
#include "runtime/hle/xnet/random_bytes.h"
#include "runtime/kernel/guest_strings.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/waits/dispatcher.h"

namespace xnet {
namespace {

constexpr uint32_t kLibraryDataSize = 400;
constexpr uint16_t kVersion22 = 0x0202;
constexpr uint32_t kLinkUp = 11;  // connected at full duplex
constexpr uint32_t kOwnAddressKnown = 6;
constexpr uint32_t kNameMax = 256;
constexpr uint32_t kLookupBlockSize = 40;
constexpr size_t kLookupMax = 8;

uint32_t NetworkStartup(uint32_t) {
  Init();
  return 0;
}

uint32_t LibraryStartup(uint32_t, uint32_t data) {
  Init();
  // A null or unusable record is skipped, and start-up still reports success.
  if (data != 0 && Usable(data, kLibraryDataSize, "xnet start-up record")) {
    guest::Fill(data, 0, kLibraryDataSize);
    guest::Write16(data, kVersion22);
    guest::Write16(data + 2, kVersion22);
  }
  return 0;
}

uint32_t Nothing() {
  return 0;
}

// Key removal is hooked here too, so it leaves g_kid as it was.
uint32_t NothingWith(uint32_t) {
  return 0;
}

uint32_t LinkStatus() {
  return kLinkUp;
}

// Reading does not clear the code, so asking twice in a row gives the same answer.
uint32_t LastError() {
  return static_cast<uint32_t>(t_error);
}

uint32_t RandomBytes(uint32_t buffer, uint32_t count) {
  Random(buffer, count);
  return 0;
}

uint32_t CreateKey(uint32_t key_id, uint32_t key) {
  Random(key_id, 8);
  Random(key, 16);
  // Clears the top four bits of the id's first byte, after the random fill: 0xA7 becomes 0x07.
  if (key_id != 0 && Usable(key_id, 1, "xnet key id")) {
    guest::Write8(key_id, guest::Read8(key_id) & 0x0F);
  }
  return 0;
}

// Keeps only the key id, for AddressToRecord to hand out; the key itself is ignored. An unusable
// pointer leaves the former id in place.
uint32_t RegisterKey(uint32_t key_id, uint32_t) {
  if (!Usable(key_id, sizeof(KeyId), "xnet key id")) return 0;
  std::lock_guard<std::mutex> lock(g_lock);
  guest::ReadBytes(key_id, g_kid.data(), g_kid.size());
  return 0;
}

void WriteRecord(uint32_t address, const AddressRecord& record) {
  if (address != 0 && Usable(address, kRecordSize, "xnet address record")) {
    guest::WriteBytes(address, record.data(), record.size());
  }
}

uint32_t OwnAddressRecord(uint32_t record) {
  // The game may ask for its record before any start-up call, when g_local would still be the
  // default.
  Init();
  WriteRecord(record, OwnRecord(g_local));
  return kOwnAddressKnown;
}

uint32_t RecordToAddress(uint32_t record, uint32_t, uint32_t address_out) {
  // Errors here are the return value itself and do not go through Fail, so the thread's last error
  // stays untouched.
  if (!Usable(record, kRecordSize, "xnet address record")) return kInvalidArgument;
  AddressRecord stored;
  guest::ReadBytes(record, stored.data(), stored.size());
  const uint32_t a = guest::Read32(record);
  if (a == 0) return kInvalidArgument;
  uint32_t remote;
  {
    // Only a copy of the remote address is taken under this lock. The two locks are never held
    // together here, and JoinAddress runs while this function holds neither.
    std::lock_guard<std::mutex> lock(g_nat_lock);
    remote = g_nat.remote;
  }
  const uint32_t target = RecordTarget(a, g_local, g_instance, JoinAddress, remote);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // Filed under the translated address, since that is the one the game receives. A later record
    // for the same target replaces this one.
    g_peers[target] = stored;
  }
  WriteOut(address_out, target);
  return 0;
}

uint32_t AddressToRecord(uint32_t address, uint32_t record_out, uint32_t key_id_out) {
  AddressRecord record;
  KeyId kid;
  {
    // Record and key id are copied under one lock, so they belong to the same moment; the guest
    // writes follow once it is released.
    std::lock_guard<std::mutex> lock(g_lock);
    record = RecordOf(address, g_local);
    kid = g_kid;
  }
  WriteRecord(record_out, record);
  if (key_id_out != 0 && Usable(key_id_out, kid.size(), "xnet key id")) {
    guest::WriteBytes(key_id_out, kid.data(), kid.size());
  }
  return 0;
}

// Resolves on the calling thread, so the answer is complete when the call returns. The block holds
// a status at +0, a count at +4 and the addresses from +8, and stays allocated until the game
// passes it to ReleaseLookup.
uint32_t LookUpName(uint32_t name, uint32_t event, uint32_t block_out) {
  const std::string text = kernel::ReadCString(name, kNameMax);
  const uint32_t block = mem::AllocSystem(kLookupBlockSize, 16);
  // Without a block neither block_out is written nor the event set.
  if (block == 0) return kNoBuffers;
  std::vector<uint32_t> found = platform::Resolve(text);
  // The cut keeps the writes below inside the block: 8 + 4 * 8 = 40 bytes.
  if (found.size() > kLookupMax) found.resize(kLookupMax);
  guest::Write32(block, found.empty() ? kHostNotFound : 0);
  guest::Write32(block + 4, static_cast<uint32_t>(found.size()));
  for (size_t i = 0; i < found.size(); ++i) guest::Write32(block + 8 + 4 * i, found[i]);
  WriteOut(block_out, block);
  logx::Write(logx::kTrace, "xnet: dns %s -> %zu addresses", text.c_str(), found.size());
  if (event != 0) {
    // Signalled last, because a waiting thread may read the block as soon as it wakes.
    if (const auto object = kernel::FromHandle(event)) kernel::SetEvent(*object);
  }
  return 0;
}

uint32_t ReleaseLookup(uint32_t block) {
  if (block != 0) mem::FreeSystem(block);
  return 0;
}

}  // namespace
}  // namespace xnet

XNET_HOOK(FFFF0061, xnet::NetworkStartup)
XNET_HOOK(FFFF0056, xnet::LibraryStartup)
XNET_HOOK(FFFF0064, xnet::Nothing)
XNET_HOOK(FFFF0065, xnet::NothingWith)
XNET_HOOK(FFFF005C, xnet::LinkStatus)
XNET_HOOK(FFFF0050, xnet::LastError)
XNET_HOOK(FFFF005F, xnet::RandomBytes)
XNET_HOOK(FFFF0059, xnet::CreateKey)
XNET_HOOK(FFFF0060, xnet::RegisterKey)
XNET_HOOK(FFFF0062, xnet::NothingWith)
XNET_HOOK(FFFF005D, xnet::OwnAddressRecord)
XNET_HOOK(FFFF0063, xnet::RecordToAddress)
XNET_HOOK(FFFF005E, xnet::AddressToRecord)
XNET_HOOK(FFFF005A, xnet::LookUpName)
XNET_HOOK(FFFF005B, xnet::ReleaseLookup)
