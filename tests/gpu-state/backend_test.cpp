// The renderer interface as the hooks hold it, checked against a fake that
// records every call and keeps every default.
#include <string>
#include <vector>

#include "runtime/gpu/backend/backend.h"
#include "tests/gpu-state/d3d_fixture.h"

D3D_HOOK(000EB370);  // set texture
D3D_HOOK(000EC3C0);  // set stream source
D3D_HOOK(000EB210);  // set viewport
D3D_HOOK(000F5800);  // set pixel shader
D3D_HOOK(000EC780);  // set vertex shader

namespace d3dtest {
namespace {

class RecordingBackend : public gpu::Backend {
 public:
  explicit RecordingBackend(std::vector<std::string>& calls) : calls_(calls) {}
  bool Init(uint32_t, uint32_t) override {
    Note("Init");
    return true;
  }
  void Clear(const gpu::State&, uint32_t, const void*, uint32_t, uint32_t, float,
             uint32_t) override {
    Note("Clear");
  }
  void Draw(const gpu::State&, uint32_t, uint32_t, uint32_t, const uint16_t*) override {
    Note("Draw");
  }
  void Copy(const gpu::Surface&, const gpu::Surface&, uint32_t, uint32_t, uint32_t) override {
    Note("Copy");
  }
  void Present(const gpu::Surface&) override { Note("Present"); }
  void Sync(uint32_t, uint32_t) override { Note("Sync"); }
  void SyncLate(uint32_t) override { Note("SyncLate"); }
  void Flush() override { Note("Flush"); }
  void SetGamma(const uint8_t*) override { Note("SetGamma"); }

 private:
  void Note(const char* call) { calls_.push_back(call); }
  std::vector<std::string>& calls_;
};

TEST(RendererInterface, DefaultsReportEverythingCompleteAndIdle) {
  std::vector<std::string> calls;
  RecordingBackend backend(calls);
  EXPECT_EQ(backend.Fence(), 1u);
  EXPECT_EQ(backend.Fence(), 2u);
  EXPECT_EQ(backend.Fence(), 3u);
  EXPECT_FALSE(backend.FencePending(3));
  EXPECT_FALSE(backend.FencePending(100));
  EXPECT_FALSE(backend.Busy(0x1000));
  EXPECT_FALSE(backend.DeliverLate(0x80000000));
  backend.WaitFence(100);
  backend.WaitResource(0x1000);
  backend.RecordLate(0x80000000);
  backend.ClearReport();
  backend.GetReport(0x1000);
  EXPECT_TRUE(calls.empty());
}

using BindingWithRenderer = D3dTest;

// Bindings only capture state: the renderer sees it with the next draw, so
// binding never reaches the renderer (nor waits for it).
TEST_F(BindingWithRenderer, BindingsNeverCallTheRenderer) {
  std::vector<std::string> calls;
  d3d::g_backend = std::make_unique<RecordingBackend>(calls);
  const uint32_t viewport = Data(24);
  WriteTable(viewport, {0, 0, 640, 480, 0, guest::F(1.0f)});
  const uint32_t shader = Data(16);
  guest::Write32(shader + 8, Data(240));

  CallStdcall(&sub_000EB370, {0, MakeResource(0x80010000)});
  CallStdcall(&sub_000EC3C0, {0, MakeResource(0x80020000), 16});
  CallStdcall(&sub_000EB210, {viewport});
  CallStdcall(&sub_000F5800, {shader});
  CallStdcall(&sub_000EC780, {0x152});
  EXPECT_TRUE(calls.empty());
  d3d::g_backend.reset();
}

}  // namespace
}  // namespace d3dtest
