// Occlusion queries of counted draws and the reports written from them.
#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/d3d12/renderer.h"

namespace gpu {
namespace d3d12 {

bool D3D12Backend::EnsureQueries() {
  if (query_values_) return true;
  D3D12_QUERY_HEAP_DESC d{};
  d.Type = D3D12_QUERY_HEAP_TYPE_OCCLUSION;
  d.Count = kQueries;
  void* cpu = nullptr;
  if (FAILED(device_->CreateQueryHeap(&d, IID_PPV_ARGS(&query_heap_))) ||
      !(query_results_ = MakeBuffer(D3D12_HEAP_TYPE_READBACK, kQueries * 8ull,
                                    D3D12_RESOURCE_STATE_COPY_DEST)) ||
      FAILED(query_results_->Map(0, nullptr, &cpu))) {
    static std::atomic<uint32_t> s_said{0};
    if (logx::FirstFew(s_said, 1)) {
      logx::Write(logx::kError, "d3d12: no occlusion queries, visibility tests stay pending");
    }
    return false;
  }
  query_values_ = static_cast<const uint64_t*>(cpu);
  return true;
}

uint32_t D3D12Backend::BeginCountedDraw(const State& state) {
  if (!CountsPixels(state) || !EnsureQueries()) return 0xFFFFFFFFu;
  const uint32_t index = reports_.NextIndex();
  // MakeRoom has retired any report that still needed this index.
  const Target* t = DrawTarget();
  float factor = 1.0f;
  if (t) factor = QueryFactor(t->scaled_width, t->scaled_height, t->width, t->height, 1);
  reports_.Take(factor);
  list_->BeginQuery(query_heap_.Get(), D3D12_QUERY_TYPE_OCCLUSION, index);
  return index;
}

void D3D12Backend::EndCountedDraw(uint32_t index) {
  if (index == 0xFFFFFFFFu) return;
  list_->EndQuery(query_heap_.Get(), D3D12_QUERY_TYPE_OCCLUSION, index);
  list_->ResolveQueryData(query_heap_.Get(), D3D12_QUERY_TYPE_OCCLUSION, index, 1,
                          query_results_.Get(), index * 8ull);
}

void D3D12Backend::MakeRoom(const State* state) {
  // Everything a draw or a present may take from the frame's rings, with room
  // for the uploads into targets that a draw's texture stages can cause.
  constexpr uint32_t kDescriptors = 64, kSamplers = 16;
  const bool full = UploadNearlyFull(Frame().upload_used) || !Frame().ring.Fits(kDescriptors) ||
                    !samplers_.Room(kSamplers);
  // A report still waiting for the next query index's result is written
  // before the index is used again.
  const bool held = state && CountsPixels(*state) && query_values_ &&
                    reports_.HeldUntil(reports_.NextIndex()) > fence_->GetCompletedValue();
  if (!full && !held) return;
  Submit();
  if (!samplers_.Room(kSamplers)) samplers_.Restart();
  if (held) RetireReports();
}

void D3D12Backend::GetReport(uint32_t address) {
  reports_.Queue(address, last_fence_ + 1);
}

void D3D12Backend::RetireReports() {
  const uint64_t completed = fence_->GetCompletedValue();
  reports_.Retire(
      completed, [this](uint32_t index) { return query_values_ ? query_values_[index] : 0; },
      [this](uint32_t address, uint32_t visible) {
        if (!guest::CheckRange(address, 16, "visibility report")) return;
        guest::Write32(address, static_cast<uint32_t>(presents_));
        guest::Write32(address + 4, 0);
        guest::Write32(address + 8, visible);
        guest::Write32(address + 12, 0);
      });
}

}  // namespace d3d12
}  // namespace gpu
