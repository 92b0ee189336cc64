// The game's visibility tests on the Direct3D 12 renderer, driven as the
// game drives it, through the recorder: run under wine on the test stack at
// render scales 1 and 2. Quads of known sizes drawn while counting is on
// must come back as their guest pixel counts; a quad drawn while it is off,
// before and after them, must add nothing.
// Ahead of the Windows headers, whose macros share its constants' names.
#include "runtime/kernel/memory.h"
// clang-format off
#include <windows.h>
// clang-format on

#include <backends/imgui_impl_win32.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/app/native_window.h"
#include "runtime/app/settings/settings.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/d3d12/create_d3d12.h"
#include "runtime/gpu/d3d12/logic/reports.h"
#include "runtime/gpu/recorder/threaded.h"
#include "runtime/gpu/state/state.h"
#include "tests/vulkan/guest_scene.h"

namespace {

using vulkan_test::GuestHeap;

constexpr uint32_t kUnwritten = 0xEEEEEEEE;

class VisibilityReport : public ::testing::TestWithParam<unsigned> {
 protected:
  // One renderer a process: the script runs every test in a process of its own.
  void SetUp() override {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplWin32_Init(app::NativeWindow());
    ASSERT_TRUE(mem::Init());
    kernel::g_base = mem::Base();
    app::Get().render_scale = GetParam();
    std::unique_ptr<gpu::Backend> renderer = gpu::CreateD3D12Backend();
    ASSERT_TRUE(renderer->Init(640, 480));
    heap_ = std::make_unique<GuestHeap>();
    recorder_ = gpu::CreateThreadedBackend(std::move(renderer));
  }

  // A white quad of w x h guest pixels at (x, y), counted or not.
  void Quad(gpu::State& s, float x, float y, float w, float h, bool counted) {
    vulkan_test::ScreenQuad(s, *heap_, x, y, w, h, 0xFFFFFFFF);
    s.Method(gpu::d3d12::kMethodCounting) = counted ? 1 : 0;
    recorder_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
  }

  // The heap outlives the renderer, which may read guest memory until it ends.
  std::unique_ptr<GuestHeap> heap_;
  std::unique_ptr<gpu::Backend> recorder_;
};

TEST_P(VisibilityReport, CountedQuadsReportTheirGuestPixels) {
  const gpu::Surface target = vulkan_test::LinearSurface(*heap_, 640, 480);
  gpu::State s = vulkan_test::BaseState(target, {});
  const uint32_t report = heap_->Alloc(16, 16);
  for (uint32_t at = 0; at < 16; at += 4) guest::Write32(report + at, kUnwritten);

  recorder_->Clear(s, 0, nullptr, 0xF0, 0xFF000000, 1.0f, 0);
  Quad(s, 0, 0, 640, 480, false);
  recorder_->ClearReport();
  Quad(s, 100, 50, 200, 100, true);
  Quad(s, 400, 300, 30, 10, true);
  Quad(s, 0, 0, 640, 480, false);
  recorder_->GetReport(report);

  // The report is written at the first present after the GPU has finished
  // the frame that holds its draws.
  for (int frame = 0; frame < 8 && guest::Read32(report + 4) == kUnwritten; ++frame) {
    recorder_->Present(target);
    recorder_->Flush();
  }
  ASSERT_NE(guest::Read32(report + 4), kUnwritten) << "no report was written";
  EXPECT_EQ(guest::Read32(report + 8), 200u * 100 + 30 * 10);
  EXPECT_EQ(guest::Read32(report + 4), 0u);
  EXPECT_EQ(guest::Read32(report + 12), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scales, VisibilityReport, ::testing::Values(1u, 2u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return "Scale" + std::to_string(info.param);
                         });

}  // namespace
