/*
 * Resets the captured state and the library's guest data before a test, then carves the test's
 * blocks from scratch memory by an offset that SetUp must have set first.
 */
#include "tests/gpu-state/d3d_fixture.h"

#include "runtime/cpu/guest_call.h"

namespace d3dtest {

namespace {

uint32_t s_next = 0;

}  // namespace

void D3dTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  guest::Fill(d3d::guest_data::kStreamTable, 0, 0x2000);
  guest::Fill(d3d::guest_data::kDevice, 0, d3d::guest_data::kDeviceSize);
  d3d::g_state = gpu::State{};
  d3d::g_own_constants = false;
  s_next = Scratch();
}

uint32_t D3dTest::Data(uint32_t bytes) {
  const uint32_t at = s_next;
  // Rounds up to 16, so a 20-byte header takes 32.
  s_next += (bytes + 15) & ~15u;
  return at;
}

uint32_t D3dTest::MakeResource(uint32_t data, uint32_t format) {
  const uint32_t at = Data(20);
  WriteTable(at, {kTextureCommon | 1, data, 0, format, 0});
  return at;
}

uint32_t D3dTest::References(uint32_t resource) {
  return guest::Read32(resource) & 0xFFFF;
}

}  // namespace d3dtest
