// The one abstract renderer the Direct3D replacements drive. The replacements
// always hold the threaded recorder, which wraps the chosen host renderer and
// replays every call on the render thread in the order the guest issued it.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gpu/state/state.h"

namespace gpu {

class Backend {
 public:
  virtual ~Backend() = default;

  // Creates the device and frame resources for a guest back buffer of
  // width x height; false when this renderer cannot run.
  virtual bool Init(uint32_t width, uint32_t height) = 0;
  // Clears the bound colour and/or depth surface. Rectangles are guest
  // {x1, y1, x2, y2} records; none (count 0 or null) means the viewport.
  virtual void Clear(const State& state, uint32_t count, const void* rects, uint32_t flags,
                     uint32_t color, float depth, uint32_t stencil) = 0;
  // Draws `count` vertices from `start`, or `count` 16-bit host indices.
  virtual void Draw(const State& state, uint32_t primitive, uint32_t start, uint32_t count,
                    const uint16_t* indices) = 0;
  // Copies guest rectangles (addresses of {l, t, r, b} and {x, y} arrays; 0 =
  // whole surface / same position) from one surface to another.
  virtual void Copy(const Surface& source, const Surface& destination, uint32_t count,
                    uint32_t rects, uint32_t points) = 0;
  virtual void Present(const Surface& front) = 0;
  // Writes whatever the GPU rendered into the surface at `address` back to
  // guest memory; `size` is informational.
  virtual void Sync(uint32_t address, uint32_t size) = 0;
  virtual void SyncLate(uint32_t address) = 0;
  // The one operation that may run on the guest thread while the render
  // thread is busy: true when guest memory holds a finished background copy.
  virtual bool DeliverLate(uint32_t /*address*/) { return false; }
  virtual void RecordLate(uint32_t /*address*/) {}
  virtual void Flush() = 0;
  // 256 red, then 256 green, then 256 blue bytes.
  virtual void SetGamma(const uint8_t* ramp) = 0;
  virtual void ClearReport() {}
  virtual void GetReport(uint32_t /*address*/) {}
  // Without a recorder every fence is complete at once and every resource idle.
  virtual uint32_t Fence() { return ++fence_; }
  virtual bool FencePending(uint32_t /*fence*/) { return false; }
  virtual void WaitFence(uint32_t /*fence*/) {}
  virtual bool Busy(uint32_t /*resource*/) { return false; }
  virtual void WaitResource(uint32_t /*resource*/) {}
  // Reading back one presented picture (what the window shows, after the
  // UI layer), for scripted runs: arm before a Present, read after it.
  // Renderers without a read-back keep the defaults: nothing is captured.
  virtual void CaptureNextPresent() {}
  // The captured picture as B, G, R, A bytes; false when none was taken.
  virtual bool ReadCapture(std::vector<uint8_t>& /*pixels*/, uint32_t& /*width*/,
                           uint32_t& /*height*/) {
    return false;
  }

 private:
  uint32_t fence_ = 0;
};

}  // namespace gpu
