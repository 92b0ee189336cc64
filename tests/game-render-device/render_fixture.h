// A guest image for the renderer device layer: the graphics library's data
// cleared, a fresh captured state, the image's float constants, recording
// fakes at the addresses of routines that are not built here, and a
// recording renderer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/render_device/render_device.h"
#include "runtime/gpu/backend/backend.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "tests/harness/guest_test.h"

namespace render_test {

// One call a fake saw: its address, stack arguments and ecx, edx.
struct Call {
  uint32_t address;
  std::vector<uint32_t> args;
  uint32_t ecx, edx;
};
std::vector<Call>& Calls();
std::vector<Call> CallsTo(uint32_t address);
// The first `n` arguments of a call (fakes record as many as the longest call passes).
inline std::vector<uint32_t> Args(const Call& c, size_t n) {
  return {c.args.begin(), c.args.begin() + static_cast<std::ptrdiff_t>(n)};
}

// What the recording renderer was asked to do.
std::vector<std::string>& BackendCalls();

// A cdecl fake at guest `address` that records `args` stack words; stdcall
// fakes pop them. eax = `result`.
template <uint32_t kAddress, int kArgs, bool kStdcall = false, uint32_t kResult = 0>
void Recorder(X86Context& ctx, uint8_t*) {
  Call c{kAddress, {}, ctx.ecx, ctx.edx};
  for (int i = 0; i < kArgs; ++i) c.args.push_back(guest::Arg(ctx, i));
  Calls().push_back(c);
  ctx.eax = kResult;
  guest::Return(ctx, kStdcall ? 4 * kArgs : 0);
}

// The zero routine, by the address its strong fake records it under.
constexpr uint32_t kZeroRoutine = 0x5A940;  // () -> 0

// The image's floats as the tests set them.
constexpr float kHalfValue = 0.5f;
constexpr float kByteToUnitValue = 1.0f / 255.0f;
constexpr float kByteScaleValue = 0.25f;
constexpr float kBiasValue = 0.5f;

class RenderTest : public harness::GuestTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static gpu::State& state() { return d3d::g_state; }
  static uint32_t Shadow(uint32_t index) {
    return guest::Read32(d3d::guest_data::RenderShadow(index));
  }
  static gpu::Vec4 Constant(uint32_t reg) { return state().constants[reg]; }
  // Fresh guest memory (16-byte aligned).
  static uint32_t Data(uint32_t bytes);
  // Four floats at fresh guest memory.
  static uint32_t Vec(float a, float b, float c, float d);
  // Installs the recording renderer as the device's.
  static void UseRecordingBackend();
};

}  // namespace render_test
