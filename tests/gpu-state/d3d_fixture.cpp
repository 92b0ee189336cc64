#include "tests/gpu-state/d3d_fixture.h"

#include "runtime/cpu/guest_call.h"

namespace d3dtest {

std::map<uint32_t, int> g_refs;
std::set<uint32_t> g_freed;

namespace {

uint32_t s_next = 0;

void FakeAddRef(X86Context& ctx, uint8_t*) {
  ++g_refs[guest::Arg(ctx, 0)];
  guest::Return(ctx, 4);
}

void FakeRelease(X86Context& ctx, uint8_t*) {
  if (--g_refs[guest::Arg(ctx, 0)] <= 0) g_freed.insert(guest::Arg(ctx, 0));
  guest::Return(ctx, 4);
}

}  // namespace

void D3dTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  guest::Fill(d3d::guest_data::kStreamTable, 0, 0x2000);
  guest::Fill(d3d::guest_data::kDevice, 0, d3d::guest_data::kDeviceSize);
  d3d::g_state = gpu::State{};
  d3d::g_own_constants = false;
  g_refs.clear();
  g_freed.clear();
  RegisterGuest(d3d::guest_data::kAddRef, &FakeAddRef);
  RegisterGuest(d3d::guest_data::kRelease, &FakeRelease);
  s_next = Scratch();
}

uint32_t D3dTest::Data(uint32_t bytes) {
  const uint32_t at = s_next;
  s_next += (bytes + 15) & ~15u;
  return at;
}

uint32_t D3dTest::MakeResource(uint32_t data, uint32_t format) {
  const uint32_t at = Data(20);
  WriteTable(at, {0x40001, data, 0, format, 0});
  return at;
}

}  // namespace d3dtest
