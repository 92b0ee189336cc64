// A guest image with the Direct3D library's data and a fresh captured state.
// The library's internal add-reference and release are the real ones: they
// count in the resource header.
#pragma once

#include <cstdint>

#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "tests/harness/guest_test.h"

namespace d3dtest {

class D3dTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  gpu::State& state() { return d3d::g_state; }
  // The type bits of a texture's common word.
  static constexpr uint32_t kTextureCommon = 0x40000;
  // A guest resource header {common, data word, lock, format, size} holding
  // one reference, its creator's.
  static uint32_t MakeResource(uint32_t data, uint32_t format = 0);
  // The reference count in the low 16 bits of the header's common word.
  static uint32_t References(uint32_t resource);
  // Fresh guest memory for the test's data (16-byte aligned).
  static uint32_t Data(uint32_t bytes);
};

}  // namespace d3dtest

// Declarations of the replaced routines the tests call.
#define D3D_HOOK(ADDR) extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base)
