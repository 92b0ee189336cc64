/*
 * Converts the guest's socket records to host values and back. Pointers to addresses, lists,
 * buffers and result words pass Usable before they are touched. Complete and MarkPending check
 * nothing themselves and rely on the caller having checked the whole overlapped record.
 */
#include "runtime/hle/xnet/guest_records.h"

#include <algorithm>
#include <cstring>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/xnet/errors.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/waits/dispatcher.h"

namespace xnet {

namespace {
std::shared_ptr<kernel::Object> EventOf(uint32_t overlapped) {
  const uint32_t handle = guest::Read32(overlapped + kOverlappedEvent);
  return handle ? kernel::FromHandle(handle) : nullptr;
}
}  // namespace

std::optional<platform::Endpoint> ReadAddress(uint32_t address, uint16_t* family) {
  if (!Usable(address, kAddressSize, "xnet address")) return std::nullopt;
  if (family) *family = guest::Read16(address);
  return platform::Endpoint{guest::Read32(address + 4), guest::Read16(address + 2)};
}

std::optional<platform::Endpoint> ReadIpv4Address(uint32_t address, int32_t& error) {
  uint16_t family = 0;
  const auto at = ReadAddress(address, &family);
  error = !at ? kBadAddress : family != kFamilyIpv4 ? kFamilyNotSupported : 0;
  return error == 0 ? at : std::nullopt;
}

void WriteAddress(uint32_t address, uint32_t length_word, const platform::Endpoint& endpoint) {
  uint8_t bytes[kAddressSize] = {};
  bytes[0] = kFamilyIpv4;
  std::memcpy(bytes + 2, &endpoint.port, 2);
  std::memcpy(bytes + 4, &endpoint.address, 4);
  uint32_t size = kAddressSize;
  if (length_word != 0) {
    if (!Usable(length_word, 4, "xnet address length")) return;
    // The room is read before the word is overwritten, and a negative value counts as 0. With room
    // for 10, the first 10 bytes are written and the word becomes 16, so the guest can tell that
    // its buffer was short.
    const int32_t room = static_cast<int32_t>(guest::Read32(length_word));
    size = static_cast<uint32_t>(std::clamp<int32_t>(room, 0, kAddressSize));
    guest::Write32(length_word, kAddressSize);
  }
  if (address != 0 && Usable(address, size, "xnet address")) {
    guest::WriteBytes(address, bytes, size);
  }
}

bool SingleSpan(uint32_t address, int32_t length, std::vector<Span>& spans) {
  // An empty or negative length needs no valid address, but the span is still recorded. Scatter
  // stops at such a span, while SendOverlapped skips it.
  if (length > 0 && !Usable(address, static_cast<uint32_t>(length), "xnet buffer")) {
    return false;
  }
  spans.push_back({address, length});
  return true;
}

bool ReadSpans(uint32_t list, uint32_t count, std::vector<Span>& spans) {
  // The size is computed in 64 bits because a count of 0x20000000 times 8 would wrap to 0 in 32
  // bits and pass as an empty list.
  if (!Usable(list, uint64_t{count} * 8, "xnet buffer list")) return false;
  spans.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = list + 8 * i;
    if (!SingleSpan(guest::Read32(entry + 4), static_cast<int32_t>(guest::Read32(entry)), spans)) {
      return false;
    }
  }
  return true;
}

void WriteOut(uint32_t address, uint32_t value) {
  if (address != 0 && Usable(address, 4, "xnet result")) guest::Write32(address, value);
}

void Complete(uint32_t overlapped, uint32_t status, uint32_t bytes) {
  guest::Write32(overlapped + kOverlappedBytes, bytes);
  // The status is written after the byte count, so a guest polling it finds the count in place,
  // and the event follows once both are set.
  guest::Write32(overlapped + kOverlappedStatus, status);
  if (const auto event = EventOf(overlapped)) kernel::SetEvent(*event);
}

void MarkPending(uint32_t overlapped) {
  guest::Write32(overlapped + kOverlappedStatus, kStillPending);
  if (const auto event = EventOf(overlapped)) kernel::ResetEvent(*event);
}

}  // namespace xnet
