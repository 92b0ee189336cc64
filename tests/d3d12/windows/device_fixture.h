// The Direct3D 12 renderer on the device, for tests run under wine on the
// test stack (our HLSL compiler, a lavapipe with descriptor indexing): one
// renderer per process at render scale 1 for a 640x480 guest back buffer,
// and guest memory that is never handed out twice, so that no cached target
// or texture of an earlier case stands at a later case's address.
#pragma once

// Ahead of the Windows headers, whose macros share its constants' names.
#include "runtime/kernel/memory.h"
// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/gpu/backend/backend.h"
#include "runtime/gpu/state/state.h"
#include "tests/vulkan/guest_scene.h"

namespace d3d12_device_test {

// Texture-stage states of the fixed-function stages.
constexpr unsigned kTsAddressU = 0, kTsAddressV = 1, kTsAddressW = 2, kTsMagFilter = 3,
                   kTsMinFilter = 4, kTsMipFilter = 5, kTsBorderColor = 29;

// One vertex of a screen-space draw: position in target pixels, depth 0..1,
// colour, and up to three texture coordinates.
struct Vertex {
  float x, y, z;
  uint32_t argb;
  float u = 0, v = 0, w = 0;
};

class DeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();

  static gpu::Backend& Renderer() { return *s_renderer; }
  static vulkan_test::GuestHeap& Heap() { return *s_heap; }

  // A state drawing into `target` (and `depth`) with every channel written
  // and stage 0 taking its texture's colour and alpha.
  static gpu::State DrawState(const gpu::Surface& target, const gpu::Surface& depth = {},
                              uint32_t texture = 0, uint32_t palette = 0);
  // A rectangle (x, y, w, h in target pixels) at depth z in one colour, its
  // texture coordinates running from (u0, v0) to (u1, v1) with a constant w.
  static void Rectangle(gpu::State& state, float x, float y, float width, float height,
                        uint32_t argb, float z = 0.5f, float u0 = 0, float v0 = 0, float u1 = 1,
                        float v1 = 1, float w = -1);
  // Four vertices as a strip, with three texture coordinates when `volume`.
  static void Strip(gpu::State& state, const Vertex (&v)[4], bool three_coordinates);
  static void Draw(const gpu::State& state);
  static void ClearColor(const gpu::Surface& target, uint32_t argb);

  // The surface's 32-bit words after a lock (0xAARRGGBB for A8R8G8B8), row
  // by row, width × height of them.
  static std::vector<uint32_t> Lock(const gpu::Surface& surface);
  static uint32_t Width(const gpu::Surface& surface);

 private:
  static gpu::Backend* s_renderer;
  static vulkan_test::GuestHeap* s_heap;
};

}  // namespace d3d12_device_test
