// A system-link datagram as a peer sends it, received over a loopback socket
// into the buffer list and source record a guest hands over: the list is the
// guest's own (lengths of any sign), the bytes are the peer's. Nothing may be
// written outside the guest's buffers, its source record and its length word.
//
// Input: u8 buffer count (up to 8), then per buffer u16 offset and i32 length,
// u8 source flags (bit 0: a source record, bit 1: a length word), i32 the
// length word's value, then the datagram (up to 4096 bytes).
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "fuzz/fuzz_support.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/xnet/guest_records.h"
#include "runtime/hle/xnet/receive.h"
#include "runtime/hle/xnet/socket_table.h"
#include "runtime/platform/sockets.h"

namespace {

constexpr uint32_t kWindowSize = 0x10000;
constexpr uint32_t kList = 0x0, kSource = 0x100, kLengthWord = 0x180, kBuffers = 0x200;
constexpr uint32_t kMaxSpans = 8;
constexpr size_t kMaxDatagram = 4096;
constexpr uint8_t kUntouched = 0xCD;

struct Link {
  uint32_t window = 0;
  int receiver = -1, sender = -1;
  platform::Endpoint to;
};

// Two sockets of this process on 127.0.0.3; the datagrams never leave the
// loopback interface.
const Link& TheLink() {
  static const Link s_link = [] {
    Link l;
    l.window = fuzz::GuestWindow(kWindowSize);
    const platform::Endpoint any_port{platform::Ipv4(127, 0, 0, 3), 0};
    l.receiver = platform::OpenSocket(true);
    l.sender = platform::OpenSocket(true);
    if (l.receiver < 0 || l.sender < 0 || platform::Bind(l.receiver, any_port) != 0 ||
        platform::Bind(l.sender, any_port) != 0 || platform::LocalEndpoint(l.receiver, l.to) != 0) {
      std::fprintf(stderr, "fuzz: no loopback sockets\n");
      std::abort();
    }
    return l;
  }();
  return s_link;
}

}  // namespace

std::vector<fuzz::Bytes> fuzz::Seeds() {
  struct Buffer {
    uint16_t offset;
    int32_t length;
  };
  auto seed = [](std::vector<Buffer> buffers, uint8_t source, int32_t length_word,
                 const std::string& datagram) {
    Bytes s{static_cast<uint8_t>(buffers.size())};
    for (const Buffer& b : buffers) {
      Put16(s, b.offset);
      Put32(s, static_cast<uint32_t>(b.length));
    }
    s.push_back(source);
    Put32(s, static_cast<uint32_t>(length_word));
    PutText(s, datagram);
    return s;
  };
  return {
      seed({{0, 256}}, 3, 16, "hello peer"),
      seed({{0, 4}, {0x100, 4}, {0x200, 100}}, 1, 0, std::string(64, 'g')),
      seed({{0, 8}}, 3, 4, std::string(300, 'c')),  // cut; a short source record
      seed({{0, 8}, {0x40, 0}, {0x80, 8}}, 2, -1, "abcdefghijklmnop"),  // a span of nothing
      seed({{0, -5}, {0x80, 16}}, 3, 1000, "negative first"),
      seed({}, 0, 0, "nowhere to go"),
      seed({{0x7FF0, 0x7FFFFFFF}}, 3, 16, std::string(4096, 'z')),
      seed({{0, 16}}, 3, 16, ""),
  };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Link& link = TheLink();
  const uint32_t w = link.window;
  guest::Fill(w, kUntouched, kWindowSize);

  fuzz::Reader in(data, size);
  const uint32_t count = in.Take<uint8_t>() % (kMaxSpans + 1);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = in.Take<uint16_t>() & 0x7FFF;
    guest::Write32(w + kList + 8 * i, in.Take<uint32_t>());
    guest::Write32(w + kList + 8 * i + 4, w + kBuffers + offset);
  }
  const auto flags = in.Take<uint8_t>();
  const auto length_word = in.Take<uint32_t>();
  const std::string_view datagram = in.TakeBytes(kMaxDatagram);
  const uint32_t source = (flags & 1) != 0 ? w + kSource : 0;
  const uint32_t length = (flags & 2) != 0 ? w + kLengthWord : 0;
  if (length != 0) guest::Write32(length, length_word);

  std::vector<xnet::Span> spans;
  if (!xnet::ReadSpans(w + kList, count, spans)) return 0;
  std::vector<uint8_t> before(kWindowSize);
  guest::ReadBytes(w, before.data(), kWindowSize);

  FUZZ_CHECK(platform::SendTo(link.sender, datagram.data(), datagram.size(), link.to) ==
             static_cast<long>(datagram.size()));
  FUZZ_CHECK(platform::WaitReadable(link.receiver, 5000));
  int32_t error = 0;
  int got;
  {
    std::lock_guard<std::mutex> lock(xnet::g_lock);
    got = xnet::Recv(0xFFFFFFFF, link.receiver, spans, source, length, error);
  }
  FUZZ_CHECK(got >= 0 && static_cast<size_t>(got) <= datagram.size());

  // Every byte that changed lies in a buffer, the source record or the
  // length word.
  auto inside = [&](uint32_t a) {
    if (source != 0 && a >= source && a - source < xnet::kAddressSize) return true;
    if (length != 0 && a >= length && a - length < 4) return true;
    for (const xnet::Span& s : spans) {
      if (s.length > 0 && a >= s.address && a - s.address < static_cast<uint32_t>(s.length))
        return true;
    }
    return false;
  };
  std::vector<uint8_t> after(kWindowSize);
  guest::ReadBytes(w, after.data(), kWindowSize);
  for (uint32_t i = 0; i < kWindowSize; ++i) {
    if (after[i] != before[i]) FUZZ_CHECK(inside(w + i));
  }
  return 0;
}
