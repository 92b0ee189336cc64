// The walk of the push buffer over whatever the guest library wrote there:
// headers with any method, count and flow bits, immediate-mode vertices and
// primitives left open. No renderer is attached, so the walk, the attribute
// writes and the packing of immediate vertices are what runs.
//
// Input: u8 (bit 0: the walk starts one word in, so a stale header is
// skipped), u8 the number of words past the written ones that the put
// pointer claims, then the command words.
#include "fuzz/fuzz_support.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/draw_paths.h"
#include "runtime/hle/d3d8/frame.h"

namespace {

constexpr uint32_t kPushSize = 0x20000;

uint32_t Push() {
  static const uint32_t s_push = fuzz::GuestWindow(kPushSize);
  return s_push;
}

uint32_t Header(uint32_t method, uint32_t count, bool same = false) {
  return count << 18 | method | (same ? 0x40000000u : 0u);
}

uint32_t F(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

}  // namespace

std::vector<fuzz::Bytes> fuzz::Seeds() {
  auto seed = [](uint8_t flags, uint8_t beyond, std::vector<uint32_t> words) {
    Bytes s{flags, beyond};
    for (uint32_t w : words) Put32(s, w);
    return s;
  };
  return {
      // An inline primitive: begin, six position words, end.
      seed(0, 0,
           {Header(0x17FC, 1), 5, Header(0x1818, 6, true), F(1), F(2), F(3), F(4), F(5), F(6),
            Header(0x17FC, 1), 0}),
      // Immediate attributes: positions, a packed colour, texture coordinates,
      // one primitive left open.
      seed(0, 0,
           {Header(0x17FC, 1),
            4,
            Header(0x1A10, 4),
            F(0.5f),
            F(0.25f),
            0,
            F(1),
            Header(0x1944, 1),
            0xFF8040C0,
            Header(0x1880, 2),
            F(0),
            F(1),
            Header(0x1500, 3),
            F(1),
            F(2),
            F(3),
            Header(0x1518, 4),
            F(1),
            F(2),
            F(3),
            F(1)}),
      // Reports, a jump form and a command cut by the put pointer.
      seed(0, 0,
           {Header(0x17C8, 1), 0, Header(0x17CC, 1), 1, Header(0x17D0, 1), 0x1000, 0x20000001,
            Header(0x17FC, 1), 5}),
      seed(0, 3, {Header(0x1818, 8, true), F(1)}),
      seed(1, 0, {0xFFFFFFFF, Header(0x17FC, 1), 6, Header(0x17FC, 1), 0}),
  };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t push = Push();
  fuzz::Reader in(data, size);
  const auto flags = in.Take<uint8_t>();
  const auto beyond = in.Take<uint8_t>();
  const std::string_view words = in.TakeBytes(kPushSize - 4 * 256 - 4);
  guest::Fill(push, 0, kPushSize);
  guest::WriteBytes(push, words.data(), words.size());

  d3d::g_scratch_push = push;
  d3d::g_scratch_size = kPushSize;
  const uint32_t start = push + ((flags & 1) != 0 ? 4 : 0);
  d3d::g_walk = start;
  d3d::g_im_prim = 0;
  d3d::g_im_vertices.clear();
  const uint32_t put = push + static_cast<uint32_t>(words.size() & ~size_t{3}) + 4u * beyond;
  d3d::Walk(put);

  // The walk always ends at the put pointer, whatever it met on the way.
  FUZZ_CHECK(d3d::g_walk == (put < start ? start : put));
  FUZZ_CHECK(d3d::g_im_vertices.size() % 64 == 0);
  d3d::EndPrimitive();
  FUZZ_CHECK(d3d::g_im_prim == 0);
  return 0;
}
