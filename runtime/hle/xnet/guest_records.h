// The guest's socket records: 16-byte IPv4 socket addresses, scatter/gather
// lists and overlapped records. Every guest range is checked before it is
// touched.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/cpu/guest_range.h"
#include "runtime/hle/xnet/socket_table.h"
#include "runtime/platform/sockets.h"

namespace xnet {

constexpr uint32_t kAddressSize = 16;
constexpr uint16_t kFamilyIpv4 = 2;

// Overlapped record: +0 status, +4 bytes transferred, +16 event handle.
constexpr uint32_t kOverlappedStatus = 0;
constexpr uint32_t kOverlappedBytes = 4;
constexpr uint32_t kOverlappedEvent = 16;
constexpr uint32_t kOverlappedSize = 20;

// True for a range the guest may hand over: empty, or starting above 0 and
// inside the guest space. A null pointer where one is needed is a bad
// address, not a crash.
inline bool Usable(uint32_t address, uint64_t length, const char* what) {
  return length == 0 || (address != 0 && guest::CheckRange(address, length, what));
}

// The socket address at `address`; empty when the range is refused.
// `family` receives the address family the guest gave.
std::optional<platform::Endpoint> ReadAddress(uint32_t address, uint16_t* family = nullptr);

// The IPv4 socket address at `address`; empty with `error` set to the guest
// code when the range is refused or the family is not IPv4.
std::optional<platform::Endpoint> ReadIpv4Address(uint32_t address, int32_t& error);

// Writes `endpoint` as a 16-byte socket address. With a length word, only as
// many bytes as it allows are written and 16 is stored in it.
void WriteAddress(uint32_t address, uint32_t length_word, const platform::Endpoint& endpoint);

// The spans of a guest buffer list (+0 length, +4 address, 8 bytes each);
// false when the list or a buffer lies outside the guest space.
bool ReadSpans(uint32_t list, uint32_t count, std::vector<Span>& spans);
// One plain buffer.
bool SingleSpan(uint32_t address, int32_t length, std::vector<Span>& spans);

// Writes a 32-bit result word when its pointer is not 0.
void WriteOut(uint32_t address, uint32_t value);

// Sets an overlapped record's status and byte count and signals its event.
void Complete(uint32_t overlapped, uint32_t status, uint32_t bytes);
// Marks it pending and resets its event.
void MarkPending(uint32_t overlapped);

}  // namespace xnet
