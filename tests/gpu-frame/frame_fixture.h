// The Direct3D fixture with the call-recording renderer behind the real
// recorder. Everything else device creation reaches is real, the library
// routine that gives the device its default states included.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/hle/d3d8/frame.h"
#include "runtime/hle/d3d8/frame_fields.h"
#include "tests/gpu-state/d3d_fixture.h"
#include "tests/recording-renderer/recording_renderer.h"

D3D_HOOK(000F0390);  // create device
D3D_HOOK(000EF4D0);  // swap
D3D_HOOK(000EAAC0);  // clear
D3D_HOOK(000ECAD0);  // draw vertices
D3D_HOOK(000EFF00);  // block on resource

namespace frametest {

extern std::shared_ptr<rectest::Journal> g_journal;

class FrameTest : public d3dtest::D3dTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Present parameters {width, height, format, count, ..., depth flag at +32,
  // depth format at +36}; returns the device creation's eax.
  uint32_t CreateDevice(uint32_t width = 0, uint32_t height = 0, uint32_t count = 0,
                        uint32_t depth = 0, uint32_t depth_format = 0, uint32_t format = 0);
  // Waits until the render thread has replayed everything recorded so far.
  void Drain();
  uint32_t Swap() { return CallStdcall(&sub_000EF4D0, {0}); }

  std::shared_ptr<rectest::Journal>& journal() { return g_journal; }
};

}  // namespace frametest
