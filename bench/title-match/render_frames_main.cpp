// The program on the synthetic title with its real renderer (Vulkan, the
// one gpu::CreateBackend makes), run like the program under a virtual X
// display, from a folder with the title in assets/ and the scripted-run
// switches (TARNWICK_PAD_SCRIPT, TARNWICK_STOP_AFTER_PRESENTS=
// <matchframes::kRenderRunPresents>). The renderer is handed to the
// recorder inside a thin forwarding layer that, on the render thread,
// measures the frames from its kFirstPresent to its kLastPresent: the
// thread's processor time (CLOCK_THREAD_CPUTIME_ID, read by the thread
// itself, so the recorder's replay counts as well as the renderer) and the
// part of it inside Vulkan driver calls (driver_clock.h). A watch on the
// presents measures the game's frame thread over the same frames. The
// measured frames run unpaced, as in match_frames_main.cpp.

#include <memory>
#include <vector>

#include "bench/support/thread_clock.h"
#include "bench/title-match/driver_clock.h"
#include "bench/title-match/match_frames.h"
#include "runtime/app/log.h"
#include "runtime/app/scripted_run/scripted_run.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/start/start.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/hle/d3d8/frame.h"

namespace {

using namespace matchframes;

double g_timer_ns = 0;  // one timed call's own cost

// Forwards every call to the real renderer; counts the render thread's
// presents and measures its frames.
class Measured final : public gpu::Backend {
 public:
  explicit Measured(std::unique_ptr<gpu::Backend> inner) : inner_(std::move(inner)) {}

  bool Init(uint32_t width, uint32_t height) override {
    const bool ok = inner_->Init(width, height);
    if (ok) TimeDriverCalls();
    return ok;
  }
  void Clear(const gpu::State& state, uint32_t count, const void* rects, uint32_t flags,
             uint32_t color, float depth, uint32_t stencil) override {
    inner_->Clear(state, count, rects, flags, color, depth, stencil);
  }
  void Draw(const gpu::State& state, uint32_t primitive, uint32_t start, uint32_t count,
            const uint16_t* indices) override {
    inner_->Draw(state, primitive, start, count, indices);
  }
  void Copy(const gpu::Surface& source, const gpu::Surface& destination, uint32_t count,
            uint32_t rects, uint32_t points) override {
    inner_->Copy(source, destination, count, rects, points);
  }
  void Present(const gpu::Surface& front) override {
    if (presents_ == 0) MarkTimedThread();
    inner_->Present(front);
    ++presents_;
    if (presents_ == kFirstPresent) {
      start_ns_ = benchsupport::ThreadCpuNs();
      start_driver_ = DriverSoFar();
    } else if (presents_ == kLastPresent) {
      const DriverFigures driver = DriverSoFar();
      const uint64_t calls = driver.calls - start_driver_.calls;
      const double timing = g_timer_ns * static_cast<double>(calls);
      const auto cpu = static_cast<long long>(
          static_cast<double>(benchsupport::ThreadCpuNs() - start_ns_) - timing);
      const auto inside =
          static_cast<long long>(static_cast<double>(driver.ns - start_driver_.ns) - timing / 2);
      logx::Write(logx::kInfo, kRenderFiguresFormat, cpu, inside,
                  static_cast<unsigned long long>(calls), g_timer_ns);
    }
  }
  void Sync(uint32_t address, uint32_t size) override { inner_->Sync(address, size); }
  void SyncLate(uint32_t address) override { inner_->SyncLate(address); }
  bool DeliverLate(uint32_t address) override { return inner_->DeliverLate(address); }
  void RecordLate(uint32_t address) override { inner_->RecordLate(address); }
  void Flush() override { inner_->Flush(); }
  void SetGamma(const uint8_t* ramp) override { inner_->SetGamma(ramp); }
  void ClearReport() override { inner_->ClearReport(); }
  void GetReport(uint32_t address) override { inner_->GetReport(address); }
  uint32_t Fence() override { return inner_->Fence(); }
  bool FencePending(uint32_t fence) override { return inner_->FencePending(fence); }
  void WaitFence(uint32_t fence) override { inner_->WaitFence(fence); }
  bool Busy(uint32_t resource) override { return inner_->Busy(resource); }
  void WaitResource(uint32_t resource) override { inner_->WaitResource(resource); }
  void CaptureNextPresent() override { inner_->CaptureNextPresent(); }
  bool ReadCapture(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) override {
    return inner_->ReadCapture(pixels, width, height);
  }

 private:
  std::unique_ptr<gpu::Backend> inner_;
  uint32_t presents_ = 0;
  int64_t start_ns_ = 0;
  DriverFigures start_driver_;
};

std::unique_ptr<gpu::Backend> MakeMeasured() {
  auto real = gpu::CreateVulkanBackend();
  if (!real) return nullptr;
  return std::make_unique<Measured>(std::move(real));
}

// The real Vulkan renderer, measured, as the only renderer of the run.
std::vector<gpu::RendererOption> Measuring() {
  return {{"vulkan", "Vulkan", "vulkan: ", "", false, &MakeMeasured}};
}

int64_t g_game_start_ns = 0;

void Watch(uint32_t number) {
  if (number == kFirstPresent) {
    app::Get().frame_cap = 0;
    logx::Write(logx::kInfo, "%s %u", kBeginLine, number);
    g_game_start_ns = benchsupport::ThreadCpuNs();
  } else if (number == kLastPresent) {
    logx::Write(logx::kInfo, kGameFiguresFormat,
                static_cast<long long>(benchsupport::ThreadCpuNs() - g_game_start_ns));
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_timer_ns = TimerCostNs();
  d3d::g_renderers = &Measuring;
  app::SetPresentWatch(&Watch);
  return app::Start(argc, argv);
}
