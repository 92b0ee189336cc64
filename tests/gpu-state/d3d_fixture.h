// A guest image with the Direct3D library's data, a fresh captured state, and
// fakes of the library's internal add-reference and release routines that
// count references per resource.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "tests/harness/guest_test.h"

namespace d3dtest {

// Reference counts the fakes keep, by resource address.
extern std::map<uint32_t, int> g_refs;
// Resources whose count reached 0: the library would have freed them.
extern std::set<uint32_t> g_freed;

class D3dTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  gpu::State& state() { return d3d::g_state; }
  // A guest resource header {common, data word, lock, format, size}.
  static uint32_t MakeResource(uint32_t data, uint32_t format = 0);
  // Fresh guest memory for the test's data (16-byte aligned).
  static uint32_t Data(uint32_t bytes);
};

}  // namespace d3dtest

// Declarations of the replaced routines the tests call.
#define D3D_HOOK(ADDR) extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base)
