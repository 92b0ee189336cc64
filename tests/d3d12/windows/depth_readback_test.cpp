// The Direct3D 12 renderer brings a depth buffer back into the guest's
// depth surface on a lock: run under wine on the test stack (our HLSL
// compiler, a lavapipe with descriptor indexing), at render scale 2. Clears
// give known depths and stencils; the surfaces' memory starts as a pattern
// that every byte outside the guest's rows must keep.
// Ahead of the Windows headers, whose macros share its constants' names.
#include "runtime/kernel/memory.h"
// clang-format off
#include <windows.h>
// clang-format on

#include <backends/imgui_impl_win32.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "runtime/app/native_window.h"
#include "runtime/app/settings/settings.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/d3d12/create_d3d12.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/state/state.h"

namespace {

constexpr uint8_t kPattern = 0xEE;

class DepthReadback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplWin32_Init(app::NativeWindow());
    ASSERT_TRUE(mem::Init());
    kernel::g_base = mem::Base();
    app::Get().render_scale = 2;
    s_renderer = gpu::CreateD3D12Backend().release();
    ASSERT_TRUE(s_renderer->Init(640, 480));
  }

  // A linear depth surface of `code` at a fresh block: its header and its
  // data, the data filled with the pattern.
  gpu::Surface Surface(unsigned code, uint32_t width, uint32_t height, uint32_t pitch) {
    const uint32_t bytes = pitch * height + 64;
    const uint32_t block = mem::AllocContiguous(bytes + 0x1000, 0, 0x3FFFFFF, 0x1000);
    EXPECT_NE(block, 0u);
    data_ = block + 0x1000;
    bytes_ = bytes;
    guest::Fill(data_, kPattern, bytes);
    const uint32_t format = 2u << 4 | code << 8 | 1u << 16;
    const uint32_t size = (width - 1) | (height - 1) << 12 | (pitch / 64 - 1) << 24;
    guest::Write32(block, 0x40001);
    guest::Write32(block + 4, mem::PhysicalFromVirtual(data_));
    guest::Write32(block + 8, 0);
    guest::Write32(block + 12, format);
    guest::Write32(block + 16, size);
    return {block, guest::Read32(block + 4), format, size};
  }

  void Clear(const gpu::Surface& depth, int32_t l, int32_t t, int32_t r, int32_t b, float z,
             uint32_t stencil) {
    state_->depth_surface = depth;
    const int32_t rect[4] = {l, t, r, b};
    s_renderer->Clear(*state_, 1, rect, 3, 0, z, stencil);
  }

  static gpu::Backend* s_renderer;
  std::unique_ptr<gpu::State> state_ = std::make_unique<gpu::State>();
  uint32_t data_ = 0, bytes_ = 0;
};
gpu::Backend* DepthReadback::s_renderer = nullptr;

int32_t Near(uint32_t got, uint32_t want) {
  return std::abs(static_cast<int32_t>(got) - static_cast<int32_t>(want));
}

TEST_F(DepthReadback, D24S8TakesTheTexelAtEachPixelsCornerWithItsStencil) {
  const gpu::Surface depth = Surface(gpu::kFormatLinD24S8, 640, 480, 2560);
  Clear(depth, 0, 0, 640, 480, 0.25f, 0x5A);
  // Guest pixels 3 and 4 of row 2; at scale 2 their corners' texels are
  // inside the host rectangle, pixel 5's is not.
  Clear(depth, 3, 2, 5, 3, 1.0f, 0x07);
  s_renderer->Sync(data_, 0);
  const uint32_t quarter = 0x400000;  // 0.25 of 0xFFFFFF, rounded
  for (uint32_t y = 0; y < 480; ++y) {
    for (uint32_t x = 0; x < 640; ++x) {
      const uint32_t word = guest::Read32(data_ + y * 2560 + x * 4);
      const bool back = y == 2 && (x == 3 || x == 4);
      ASSERT_EQ(word & 0xFF, back ? 0x07u : 0x5Au) << x << "," << y;
      ASSERT_LE(Near(word >> 8, back ? 0xFFFFFFu : quarter), 1) << x << "," << y;
    }
  }
  EXPECT_EQ(guest::Read8(data_ + 2560 * 480), kPattern) << "past the surface";
}

TEST_F(DepthReadback, D16PacksTwoPixelsAWordAndKeepsThePitchPadding) {
  // Three pixels a row: the second word's upper half is no pixel's.
  const gpu::Surface depth = Surface(gpu::kFormatLinD16, 3, 2, 64);
  Clear(depth, 0, 0, 3, 2, 0.5f, 0);
  Clear(depth, 1, 1, 2, 2, 0.0f, 0);
  s_renderer->Sync(data_, 0);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 3; ++x) {
      const uint32_t got = guest::Read16(data_ + y * 64 + x * 2);
      EXPECT_LE(Near(got, y == 1 && x == 1 ? 0 : 0x8000), 1) << x << "," << y;
    }
    for (uint32_t at = 6; at < 64; ++at)
      EXPECT_EQ(guest::Read8(data_ + y * 64 + at), kPattern) << "row " << y << " byte " << at;
  }
}

TEST_F(DepthReadback, ASwizzledDepthBufferKeepsItsMemory) {
  const gpu::Surface depth = Surface(gpu::kFormatD24S8, 640, 480, 2560);
  Clear(depth, 0, 0, 640, 480, 0.25f, 0x5A);
  s_renderer->Sync(data_, 0);
  for (uint32_t at = 0; at < bytes_; at += 97) ASSERT_EQ(guest::Read8(data_ + at), kPattern) << at;
}

}  // namespace
