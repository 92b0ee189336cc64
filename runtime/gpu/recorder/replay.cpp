// The render thread: replays submitted batches, oldest first, on the wrapped
// renderer and publishes the number of each batch it finished.
#include <atomic>
#include <bit>
#include <cstring>

#include "runtime/gpu/recorder/threaded.h"
#include "runtime/platform/threads.h"

namespace gpu::recorder {

void Batch::Recycle() {
  commands.clear();
  data.clear();
  while (!pixel_shaders.empty()) pixel_shaders.pop_back();
  while (!vertex_shaders.empty()) vertex_shaders.pop_back();
}

namespace {

void ApplyDeltas(State& state, const uint8_t* records, uint32_t length) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&state);
  for (uint32_t at = 0; at + sizeof(DeltaHeader) <= length;) {
    DeltaHeader header;
    std::memcpy(&header, records + at, sizeof(header));
    at += sizeof(header);
    std::memcpy(bytes + header.offset, records + at, header.length);
    at += header.length;
  }
}

// Numbers for the replay state's contents, unique across render threads.
std::atomic<uint64_t> g_next_contents{1};

}  // namespace

void Replay(Shared& shared, const Batch& batch) {
  Backend& inner = *shared.inner;
  State& state = shared.replay;
  const uint8_t* data = batch.data.data();
  for (const Cmd& cmd : batch.commands) {
    switch (cmd.kind) {
      case CmdKind::kState:
        ApplyDeltas(state, data + cmd.data_offset, cmd.data_length);
        if (cmd.vertex_shader >= 0) state.vs = batch.vertex_shaders[cmd.vertex_shader];
        if (cmd.pixel_shader >= 0) state.ps = batch.pixel_shaders[cmd.pixel_shader];
        state.contents = g_next_contents.fetch_add(1, std::memory_order_relaxed);
        break;
      case CmdKind::kDraw:
        inner.Draw(
            state, cmd.a, cmd.b, cmd.c,
            cmd.d != 0 ? reinterpret_cast<const uint16_t*>(data + cmd.data_offset) : nullptr);
        break;
      case CmdKind::kClear:
        inner.Clear(state, cmd.a, cmd.data_length != 0 ? data + cmd.data_offset : nullptr, cmd.b,
                    cmd.c, std::bit_cast<float>(cmd.e), cmd.d);
        break;
      case CmdKind::kCopy:
        inner.Copy(cmd.first, cmd.second, cmd.a, cmd.b, cmd.c);
        break;
      case CmdKind::kPresent:
        inner.Present(cmd.first);
        break;
      case CmdKind::kReadBack:
        inner.Sync(cmd.a, 0);
        break;
      case CmdKind::kRecordLate:
        inner.RecordLate(cmd.a);
        break;
      case CmdKind::kFlush:
        inner.Flush();
        break;
      case CmdKind::kGamma:
        inner.SetGamma(data + cmd.data_offset);
        break;
      case CmdKind::kClearReport:
        inner.ClearReport();
        break;
      case CmdKind::kGetReport:
        inner.GetReport(cmd.a);
        break;
      default:
        break;  // unknown kinds are skipped
    }
  }
}

void RenderLoop(std::shared_ptr<Shared> shared) {
  platform::SetThreadName("render");
  Shared& s = *shared;
  for (;;) {
    std::unique_ptr<Batch> batch;
    {
      std::unique_lock<std::mutex> lock(s.mutex);
      s.work.wait(lock, [&] { return s.head < s.queue.size() || s.stop; });
      if (s.head == s.queue.size()) break;  // stopped, and everything is replayed
      batch = std::move(s.queue[s.head++]);
      if (s.head == s.queue.size()) {
        s.queue.clear();
        s.head = 0;
      } else if (s.head >= 64 && s.head * 2 >= s.queue.size()) {
        s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<ptrdiff_t>(s.head));
        s.head = 0;
      }
    }
    Replay(s, *batch);
    const uint64_t number = batch->number;
    batch->Recycle();
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      s.pool.push_back(std::move(batch));
      s.completed.exchange(number);
    }
    s.done.notify_all();
  }
  // The wrapped renderer ends on the thread that used it, before the thread
  // reports that it has ended: a recorder destroyed in time returns only
  // after the renderer is gone.
  s.inner.reset();
  s.replay = State{};
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.exited = true;
  }
  s.done.notify_all();
}

}  // namespace gpu::recorder
