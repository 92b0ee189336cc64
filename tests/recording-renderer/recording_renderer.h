// A renderer that draws nothing and writes down every call it receives, with
// a copy of the state it was given and of every payload, into a journal the
// test keeps (the journal outlives the renderer). A test can hold the next
// call of a given name until it releases it, to keep the render thread busy.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/gpu/backend/backend.h"

namespace rectest {

struct Call {
  std::string name;
  std::shared_ptr<const gpu::State> state;  // Clear and Draw, when states are kept
  uint32_t a = 0, b = 0, c = 0, d = 0;
  float depth = 0.0f;
  std::vector<uint8_t> bytes;  // indices, rectangles or the gamma ramp
  gpu::Surface first{}, second{};
  // The guest headers the call's resources pointed at when it arrived: the
  // first surface (Copy, Present) or the four textures (Draw).
  std::array<std::array<uint8_t, 20>, 4> headers{};
};

class Journal {
 public:
  // Copies of the state are 46 KB each; a test of speed or allocation turns
  // them off (also while the render thread runs).
  std::atomic<bool> keep_states{true};
  // What DeliverLate answers.
  std::atomic<bool> deliver_late{false};

  std::vector<Call> Calls();
  std::vector<std::string> Names();
  size_t Count(const std::string& name);
  bool destroyed();
  int inits();

  // The next call named `name` blocks after it is written down until Release.
  void HoldNext(const std::string& name);
  // Waits until a held call has arrived; false after `ms` milliseconds.
  bool WaitHeld(int ms = 5000);
  void Release();
  // Waits until at least `n` calls named `name` have arrived.
  bool WaitFor(const std::string& name, size_t n, int ms = 5000);

  // Used by the renderer.
  void Add(Call call);
  void NoteInit();
  void NoteDestroyed();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  std::string hold_;
  bool held_ = false;
  bool destroyed_ = false;
  int inits_ = 0;
};

class RecordingRenderer final : public gpu::Backend {
 public:
  explicit RecordingRenderer(std::shared_ptr<Journal> journal, bool init_result = true)
      : journal_(std::move(journal)), init_result_(init_result) {}
  ~RecordingRenderer() override { journal_->NoteDestroyed(); }

  bool Init(uint32_t width, uint32_t height) override;
  void Clear(const gpu::State& state, uint32_t count, const void* rects, uint32_t flags,
             uint32_t color, float depth, uint32_t stencil) override;
  void Draw(const gpu::State& state, uint32_t primitive, uint32_t start, uint32_t count,
            const uint16_t* indices) override;
  void Copy(const gpu::Surface& source, const gpu::Surface& destination, uint32_t count,
            uint32_t rects, uint32_t points) override;
  void Present(const gpu::Surface& front) override;
  void Sync(uint32_t address, uint32_t size) override;
  void SyncLate(uint32_t address) override;
  bool DeliverLate(uint32_t address) override;
  void RecordLate(uint32_t address) override;
  void Flush() override;
  void SetGamma(const uint8_t* ramp) override;
  void ClearReport() override;
  void GetReport(uint32_t address) override;

 private:
  std::shared_ptr<Journal> journal_;
  bool init_result_;
};

}  // namespace rectest
