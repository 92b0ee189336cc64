// Bringing what the GPU drew into guest memory: synchronous read-back (of
// depth buffers in depth_readback.cpp) and the ring of three background
// copies per surface for late locks.

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/backend/rows_at_pitch.h"
#include "runtime/gpu/d3d12/logic/targets.h"
#include "runtime/gpu/d3d12/renderer.h"

namespace gpu {
namespace d3d12 {

// Brings GPU-drawn surfaces into guest memory by a blocking and a deferred route. Sync tries a
// depth target first, then ReadBackColor, which copies into a temporary buffer, submits, maps it
// and writes the rows out. RecordLate instead records a copy into a ring slot stamped with a fence
// value, and DeliverLate later writes out a slot chosen from the completed fence value, without
// waiting. Both colour routes get their source from PrepareCopySource, which redraws the texture
// when its size or format is not the guest's. The ring is shared between threads, so late_lock_ is
// held around its use.
void D3D12Backend::RecordCopyToReadback(ID3D12Resource* texture, ID3D12Resource* buffer,
                                        const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& footprint) {
  D3D12_TEXTURE_COPY_LOCATION from{}, to{};
  from.pResource = texture;
  from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
  to.pResource = buffer;
  to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
  to.PlacedFootprint = footprint;
  list_->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
}

// The key is twice the address, widened first so the top bit survives: 0x80001000 gives
// 0x100002000. The pointer refers into targets_ and dies with its entry.
Target* D3D12Backend::ColorTargetAt(uint32_t address) {
  const auto it = targets_.find(static_cast<uint64_t>(address) * 2);
  return it == targets_.end() ? nullptr : &it->second;
}

// With a pitch of 0 this returns before touching rows, so ReadBackColor may pass null there.
// Otherwise the whole span is checked before the first byte is written.
bool D3D12Backend::WriteToGuest(Target& t, const uint8_t* rows, uint32_t row_pitch) {
  if (t.pitch == 0) {
    static std::atomic<uint32_t> s_skipped{0};
    if (logx::FirstFew(s_skipped, 1)) {
      logx::Write(logx::kError,
                  "d3d12: surface %08X does not hold 32-bit pixels; it is not read back", t.data);
    }
    return false;
  }
  const uint64_t span = RowsSpan(t.pitch, t.width * 4ull, t.height);
  if (t.height == 0 || !guest::CheckRange(t.data, span, "read-back")) return false;
  CopyRowsAtPitch(guest::Host(t.data), t.pitch, rows, row_pitch, t.width * 4ull, t.height);
  return true;
}

// Redraws source at the given size as 4-byte BGRA and returns the result in the copy-source state.
// Null means no texture or no free view index, and then no commands were recorded. The source
// stays in the shader-resource state, tracked through state.
ComPtr<ID3D12Resource> D3D12Backend::Shrink(ID3D12Resource* source, D3D12_RESOURCE_STATES& state,
                                            DXGI_FORMAT view_format, uint32_t width,
                                            uint32_t height, ShrinkOptions& o) {
  ComPtr<ID3D12Resource> texture = o.reuse;
  D3D12_RESOURCE_STATES texture_state = o.reuse_state;
  if (!texture) {
    D3D12_RESOURCE_DESC d{};
    d.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    d.Width = width;
    d.Height = height;
    d.DepthOrArraySize = 1;
    d.MipLevels = 1;
    d.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    d.SampleDesc.Count = 1;
    d.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    D3D12_CLEAR_VALUE clear{};
    clear.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    texture = MakeTexture(d, D3D12_RESOURCE_STATE_RENDER_TARGET, &clear);
    texture_state = D3D12_RESOURCE_STATE_RENDER_TARGET;
  }
  // The index is borrowed with back() and not popped, so the list must not be empty even though no
  // index is used up.
  if (free_rtv_.empty() || !texture) return nullptr;
  Transition(texture.Get(), texture_state, D3D12_RESOURCE_STATE_RENDER_TARGET);
  // The view lives only for this pass, at the index the next target would take.
  const D3D12_CPU_DESCRIPTOR_HANDLE view = Cpu(rtv_heap_.Get(), free_rtv_.back(), rtv_step_);
  device_->CreateRenderTargetView(texture.Get(), nullptr, view);
  Transition(source, state, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
  list_->OMSetRenderTargets(1, &view, FALSE, nullptr);
  // The list now has this pass's view bound, so the remembered targets no longer describe it.
  Unbind();
  FullTarget(width, height);
  const float whole[4] = {0, 0, 1, 1};
  BlitWith(source, view_format, whole,
           {false, true, o.samples, o.brightness, DXGI_FORMAT_B8G8R8A8_UNORM, false});
  Transition(texture.Get(), texture_state, D3D12_RESOURCE_STATE_COPY_SOURCE);
  return texture;
}

// A 640x480 surface held at 1280x960 is shrunk; one of equal size and BGRA format is copied
// directly, leaving owned null. When owned is set, the caller must keep it alive until the GPU has
// run the copy.
D3D12Backend::CopySource D3D12Backend::PrepareCopySource(Target& t, ShrinkOptions o) {
  CopySource source;
  if (t.scaled_width == t.width && t.scaled_height == t.height &&
      t.format == DXGI_FORMAT_B8G8R8A8_UNORM) {
    Transition(t.resource.Get(), t.state, D3D12_RESOURCE_STATE_COPY_SOURCE);
    source.resource = t.resource.Get();
    return source;
  }
  source.owned = Shrink(t.resource.Get(), t.state, t.format, t.width, t.height, o);
  source.resource = source.owned.Get();
  return source;
}

// The resource must already be in the copy-source state and hold 4-byte pixels. Rows are repacked
// because D3D12 aligns the buffer's pitch to 256: a width of 100 takes 400 bytes packed but 512 in
// the buffer.
bool D3D12Backend::ReadBack(ID3D12Resource* resource, uint32_t width, uint32_t height,
                            std::vector<uint8_t>& bytes) {
  const D3D12_RESOURCE_DESC desc = resource->GetDesc();
  D3D12_PLACED_SUBRESOURCE_FOOTPRINT fp;
  UINT64 total = 0;
  device_->GetCopyableFootprints(&desc, 0, 1, 0, &fp, nullptr, nullptr, &total);
  ComPtr<ID3D12Resource> buffer =
      MakeBuffer(D3D12_HEAP_TYPE_READBACK, total, D3D12_RESOURCE_STATE_COPY_DEST);
  if (!buffer) return false;
  RecordCopyToReadback(resource, buffer.Get(), fp);
  // Both the mapping below and the release of the local buffer on return rely on the copy having
  // finished once this returns.
  Submit();
  void* cpu = nullptr;
  if (FAILED(buffer->Map(0, nullptr, &cpu))) return false;
  bytes.resize(static_cast<size_t>(width) * 4 * height);
  CopyRowsAtPitch(bytes.data(), width * 4ull, static_cast<const uint8_t*>(cpu),
                  fp.Footprint.RowPitch, width * 4ull, height);
  const D3D12_RANGE none{0, 0};
  buffer->Unmap(0, &none);
  return true;
}

void D3D12Backend::Sync(uint32_t address, uint32_t) {
  MakeRoom(nullptr);
  const bool current = RecentlyUsed(contexts_.Counter(), StampOf(address));
  // A depth buffer the game locks to read depth values.
  Target* depth = current ? DepthTargetAt(address) : nullptr;
  // A failed depth read-back falls through to the colour target at the same address.
  if (depth && depth->drawn && ReadBackDepth(*depth)) return;
  Target* t = ColorTargetAt(address);
  if (!t || !t->drawn || !current) return;
  ReadBackColor(*t);
}

bool D3D12Backend::ReadBackColor(Target& t) {
  if (t.pitch == 0) {
    WriteToGuest(t, nullptr, 0);  // says once why such surfaces stay as they are
    return false;
  }
  const CopySource source = PrepareCopySource(t, {});
  if (!source.resource) return false;
  std::vector<uint8_t> bytes;
  if (!ReadBack(source.resource, t.width, t.height, bytes)) return false;
  // On failure drawn stays set, so a later Sync tries again. The hash below must follow this
  // write, or it would describe the old guest bytes.
  if (!WriteToGuest(t, bytes.data(), t.width * 4)) return false;
  t.pixels = std::move(bytes);
  t.drawn = false;
  t.hash = ContentHash(t.data, t.bytes);
  return true;
}

// The guest may receive an earlier picture; the blocking Sync runs only when no late copy serves.
// The two late calls each take late_lock_, which is not recursive, so neither may be called with
// it held.
void D3D12Backend::SyncLate(uint32_t address) {
  if (!DeliverLate(address)) Sync(address, 0);
  RecordLate(address);
}

void D3D12Backend::RecordLate(uint32_t address) {
  MakeRoom(nullptr);
  Target* t = ColorTargetAt(address);
  if (!t || !RecentlyUsed(contexts_.Counter(), StampOf(address)) || t->pitch == 0) return;
  t->hash = ContentHash(t->data, t->bytes);
  t->pixels.clear();
  std::lock_guard<std::mutex> lock(late_lock_);
  Late& late = late_[address];
  // A new entry has size 0 and also comes through here. Clearing the slots keeps copies of the old
  // size from being delivered with the new dimensions.
  if (late.width != t->width || late.height != t->height) {
    for (auto& buffer : late.buffers) Release(std::move(buffer));
    Release(std::move(late.copy));
    late.copy_state = D3D12_RESOURCE_STATE_COPY_SOURCE;
    for (LateSlot& s : late.slots) s = {};
    late.delivered = 0;
    late.width = t->width;
    late.height = t->height;
    late.next = 0;
  }
  const uint32_t slot = late.next;
  // Slots are filled in turn, so this is the oldest one; if it is still busy, this picture is
  // skipped instead of stalling.
  if (fence_->GetCompletedValue() < late.slots[slot].fence)
    return;  // its previous copy is still in flight
  ShrinkOptions options;
  options.reuse = late.copy;
  options.reuse_state = late.copy_state;
  const CopySource source = PrepareCopySource(*t, options);
  // A direct copy or a failed Shrink leaves owned null, and the kept texture stays for next time,
  // still in the copy-source state.
  if (source.owned) late.copy = source.owned;
  late.copy_state = D3D12_RESOURCE_STATE_COPY_SOURCE;
  if (!source.resource) return;
  const D3D12_RESOURCE_DESC desc = source.resource->GetDesc();
  D3D12_PLACED_SUBRESOURCE_FOOTPRINT fp;
  UINT64 total = 0;
  device_->GetCopyableFootprints(&desc, 0, 1, 0, &fp, nullptr, nullptr, &total);
  if (!late.buffers[slot]) {
    late.buffers[slot] =
        MakeBuffer(D3D12_HEAP_TYPE_READBACK, total, D3D12_RESOURCE_STATE_COPY_DEST);
    if (!late.buffers[slot]) return;
  }
  RecordCopyToReadback(source.resource, late.buffers[slot].Get(), fp);
  late.pitch = fp.Footprint.RowPitch;
  late.guest_pitch = t->pitch;
  // The copy completes with the next signal: if last_fence_ is 41, the slot waits for 42. Earlier
  // returns leave next alone, so the same slot is retried.
  late.slots[slot] = {last_fence_ + 1, presents_};
  late.next = (slot + 1) % kLateSlots;
}

// True also covers a copy already delivered, where nothing is written; false sends SyncLate to the
// blocking path.
bool D3D12Backend::DeliverLate(uint32_t address) {
  std::lock_guard<std::mutex> lock(late_lock_);
  const auto it = late_.find(address);
  if (it == late_.end()) return false;
  Late& late = it->second;
  int slot = -1;
  // slot is filled in by the call and is used as an index only after both early returns.
  const LateDelivery decision = DecideLate(late.slots, fence_->GetCompletedValue(),
                                           presents_shared_.load(), late.delivered, slot);
  if (decision == LateDelivery::kNone) return false;
  if (decision == LateDelivery::kDelivered) return true;
  // The surface's own rows, kept with the ring: the target map belongs to
  // the render thread.
  const uint32_t pitch = late.guest_pitch;
  const uint64_t span = RowsSpan(pitch, late.width * 4ull, late.height);
  if (late.height == 0 || !guest::CheckRange(address, span, "late read-back")) return false;
  const D3D12_RANGE read{0,
                         static_cast<SIZE_T>(RowsSpan(late.pitch, late.width * 4ull, late.height))};
  void* cpu = nullptr;
  if (FAILED(late.buffers[slot]->Map(0, &read, &cpu))) return false;
  CopyRowsAtPitch(guest::Host(address), pitch, static_cast<const uint8_t*>(cpu), late.pitch,
                  late.width * 4ull, late.height);
  const D3D12_RANGE none{0, 0};
  late.buffers[slot]->Unmap(0, &none);
  // Set only after the rows are written, so a failed check or Map does not count as a delivery.
  late.delivered = late.slots[slot].fence;
  return true;
}

}  // namespace d3d12
}  // namespace gpu
