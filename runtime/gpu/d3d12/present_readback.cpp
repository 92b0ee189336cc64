// Reading back one presented picture for scripted runs: the back buffer as
// the window shows it, settings menu included, copied into a host-readable
// buffer just before it is presented.
#include "runtime/app/log.h"
#include "runtime/gpu/backend/rows_at_pitch.h"
#include "runtime/gpu/d3d12/renderer.h"

namespace gpu {
namespace d3d12 {

void D3D12Backend::RecordPresentCapture(ID3D12Resource* back, D3D12_RESOURCE_STATES& back_state) {
  const D3D12_RESOURCE_DESC desc = back->GetDesc();
  D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{};
  UINT64 total = 0;
  device_->GetCopyableFootprints(&desc, 0, 1, 0, &footprint, nullptr, nullptr, &total);
  if (!present_capture_ || present_capture_bytes_ < total) {
    // The previous buffer may still be the target of a copy in flight.
    Release(std::move(present_capture_));
    present_capture_ = MakeBuffer(D3D12_HEAP_TYPE_READBACK, total, D3D12_RESOURCE_STATE_COPY_DEST);
    present_capture_bytes_ = present_capture_ ? total : 0;
    if (!present_capture_) {
      logx::Write(logx::kError, "d3d12: no read-back buffer for the presented picture");
      return;
    }
  }
  Transition(back, back_state, D3D12_RESOURCE_STATE_COPY_SOURCE);
  RecordCopyToReadback(back, present_capture_.Get(), footprint);
  present_capture_width_ = static_cast<uint32_t>(desc.Width);
  present_capture_height_ = desc.Height;
  present_capture_pitch_ = footprint.Footprint.RowPitch;
  present_capture_fence_ = last_fence_ + 1;  // the signal that follows this frame's execution
  present_captured_ = true;
}

bool D3D12Backend::ReadCapture(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) {
  if (!present_captured_.exchange(false) || !present_capture_) return false;
  if (fence_->GetCompletedValue() < present_capture_fence_) {
    // The render thread may be waiting on its own event: this wait has its own.
    const HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!done) return false;
    fence_->SetEventOnCompletion(present_capture_fence_, done);
    WaitForSingleObject(done, INFINITE);
    CloseHandle(done);
  }
  width = present_capture_width_;
  height = present_capture_height_;
  const uint64_t row = uint64_t{width} * 4;
  const D3D12_RANGE read{0, static_cast<SIZE_T>(RowsSpan(present_capture_pitch_, row, height))};
  void* cpu = nullptr;
  if (height == 0 || FAILED(present_capture_->Map(0, &read, &cpu))) return false;
  pixels.resize(row * height);
  CopyRowsAtPitch(pixels.data(), row, static_cast<const uint8_t*>(cpu), present_capture_pitch_, row,
                  height);
  const D3D12_RANGE none{0, 0};
  present_capture_->Unmap(0, &none);
  return true;
}

}  // namespace d3d12
}  // namespace gpu
