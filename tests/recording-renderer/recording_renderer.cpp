/*
 * Turns each renderer entry point into a Call record and hands it to the Journal shared with the
 * test. One mutex guards the journal's lists and flags, and one condition variable wakes the
 * waiters after a change. Add is where the two threads meet: it stores the call, wakes waiters,
 * and parks the calling thread if that name is on hold. A test that wants the renderer busy calls
 * HoldNext, triggers the call, waits in WaitHeld and then calls Release.
 */
#include "tests/recording-renderer/recording_renderer.h"

#include <chrono>

#include "runtime/cpu/guest_memory.h"

namespace rectest {

namespace {

// Reads guest memory while the call is being recorded, so later guest writes don't change what the
// test sees. Address 0 means no resource and gives twenty zero bytes.
std::array<uint8_t, 20> HeaderAt(uint32_t resource) {
  std::array<uint8_t, 20> bytes{};
  if (resource != 0) guest::ReadBytes(resource, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

// Returns a copy, so the test can walk the list without the lock while more calls arrive.
std::vector<Call> Journal::Calls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<std::string> Journal::Names() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (const Call& call : calls_) names.push_back(call.name);
  return names;
}

size_t Journal::Count(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (const Call& call : calls_) n += call.name == name;
  return n;
}

bool Journal::destroyed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return destroyed_;
}

int Journal::inits() {
  std::lock_guard<std::mutex> lock(mutex_);
  return inits_;
}

// One name is armed at a time. Arming another name while a call is parked leaves that call parked,
// since Add waits for hold_ to become empty.
void Journal::HoldNext(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  hold_ = name;
  held_ = false;
}

bool Journal::WaitHeld(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return held_; });
}

// Clearing hold_ is what ends the wait in Add. It also disarms a hold that no call has reached
// yet.
void Journal::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  hold_.clear();
  held_ = false;
  changed_.notify_all();
}

bool Journal::WaitFor(const std::string& name, size_t n, int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Calls recorded before the wait count too: with n = 2 and one already there, one more is
  // enough. The list is recounted at each wake.
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
    size_t count = 0;
    for (const Call& call : calls_) count += call.name == name;
    return count >= n;
  });
}

void Journal::Add(Call call) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Decided before the push, because call.name is moved away with the call.
  const bool hold = !hold_.empty() && call.name == hold_;
  calls_.push_back(std::move(call));
  changed_.notify_all();
  if (!hold) return;
  held_ = true;
  changed_.notify_all();
  // The wait gives up the mutex, so the test can still read the journal and call Release while
  // this thread is parked.
  changed_.wait(lock, [&] { return hold_.empty(); });
}

void Journal::NoteInit() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++inits_;
}

void Journal::NoteDestroyed() {
  std::lock_guard<std::mutex> lock(mutex_);
  destroyed_ = true;
  changed_.notify_all();
}

bool RecordingRenderer::Init(uint32_t width, uint32_t height) {
  // Counted before Add, so a held Init already shows in inits().
  journal_->NoteInit();
  Call call{"Init"};
  call.a = width;
  call.b = height;
  journal_->Add(std::move(call));
  return init_result_;
}

void RecordingRenderer::Clear(const gpu::State& state, uint32_t count, const void* rects,
                              uint32_t flags, uint32_t color, float depth, uint32_t stencil) {
  Call call{"Clear"};
  if (journal_->keep_states) call.state = std::make_shared<gpu::State>(state);
  call.a = count;
  call.b = flags;
  call.c = color;
  call.d = stencil;
  call.depth = depth;
  if (rects != nullptr) {
    const auto* p = static_cast<const uint8_t*>(rects);
    // Sixteen bytes per rectangle: a count of 2 copies 32 bytes. The product is taken in size_t so
    // it can't wrap at 32 bits.
    call.bytes.assign(p, p + size_t{count} * 16);
  }
  journal_->Add(std::move(call));
}

void RecordingRenderer::Draw(const gpu::State& state, uint32_t primitive, uint32_t start,
                             uint32_t count, const uint16_t* indices) {
  Call call{"Draw"};
  if (journal_->keep_states) {
    call.state = std::make_shared<gpu::State>(state);
    for (unsigned i = 0; i < gpu::kStages; ++i) call.headers[i] = HeaderAt(state.textures[i]);
  }
  call.a = primitive;
  call.b = start;
  call.c = count;
  // 1 marks an indexed draw and 0 one without indices, which empty bytes alone couldn't tell apart
  // when count is 0.
  call.d = indices != nullptr;
  if (indices != nullptr) {
    const auto* p = reinterpret_cast<const uint8_t*>(indices);
    call.bytes.assign(p, p + size_t{count} * 2);
  }
  journal_->Add(std::move(call));
}

void RecordingRenderer::Copy(const gpu::Surface& source, const gpu::Surface& destination,
                             uint32_t count, uint32_t rects, uint32_t points) {
  Call call{"Copy"};
  call.first = source;
  call.second = destination;
  call.a = count;
  call.b = rects;
  call.c = points;
  call.headers[0] = HeaderAt(source.resource);
  // Here rects is a guest address, not a host pointer as in Clear, so the bytes come through
  // guest::ReadBytes.
  if (rects != 0) {
    call.bytes.resize(size_t{count} * 16);
    guest::ReadBytes(rects, call.bytes.data(), call.bytes.size());
  }
  journal_->Add(std::move(call));
}

void RecordingRenderer::Present(const gpu::Surface& front) {
  Call call{"Present"};
  call.first = front;
  call.headers[0] = HeaderAt(front.resource);
  journal_->Add(std::move(call));
}

void RecordingRenderer::Sync(uint32_t address, uint32_t size) {
  Call call{"Sync"};
  call.a = address;
  call.b = size;
  journal_->Add(std::move(call));
}

void RecordingRenderer::SyncLate(uint32_t address) {
  Call call{"SyncLate"};
  call.a = address;
  journal_->Add(std::move(call));
}

bool RecordingRenderer::DeliverLate(uint32_t address) {
  Call call{"DeliverLate"};
  call.a = address;
  journal_->Add(std::move(call));
  // Read after Add returns, so a test can change the answer while the call is held.
  return journal_->deliver_late;
}

void RecordingRenderer::RecordLate(uint32_t address) {
  Call call{"RecordLate"};
  call.a = address;
  journal_->Add(std::move(call));
}

void RecordingRenderer::Flush() {
  journal_->Add(Call{"Flush"});
}

void RecordingRenderer::SetGamma(const uint8_t* ramp) {
  Call call{"SetGamma"};
  // Copies 768 bytes unconditionally, so ramp must point at that many.
  call.bytes.assign(ramp, ramp + 768);
  journal_->Add(std::move(call));
}

void RecordingRenderer::ClearReport() {
  journal_->Add(Call{"ClearReport"});
}

void RecordingRenderer::GetReport(uint32_t address) {
  Call call{"GetReport"};
  call.a = address;
  journal_->Add(std::move(call));
}

}  // namespace rectest
