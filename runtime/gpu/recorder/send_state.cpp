// State deltas: each draw and clear sends only the bytes of the captured
// state that changed since the last one, against a shadow of what the render
// thread's state will be once everything recorded so far has been replayed.
#include <cstring>

#include "runtime/gpu/recorder/threaded.h"

namespace gpu::recorder {

namespace {

constexpr size_t kBlock = 64;

bool Differs(const uint8_t* a, const uint8_t* b, size_t length) {
  return std::memcmp(a, b, length) != 0;
}

uint8_t* Bytes(State& state) {
  return reinterpret_cast<uint8_t*>(&state);
}
const uint8_t* Bytes(const State& state) {
  return reinterpret_cast<const uint8_t*>(&state);
}

}  // namespace

uint32_t Threaded::Put(const void* bytes, size_t length) {
  std::vector<uint8_t>& data = current_->data;
  const size_t position = (data.size() + 3) & ~size_t{3};
  data.resize(position + length);  // the alignment gap is zero-filled
  if (length != 0) std::memcpy(data.data() + position, bytes, length);
  return static_cast<uint32_t>(position);
}

void Threaded::Delta(void* shadow, const void* current, size_t length) {
  if (!Differs(static_cast<const uint8_t*>(shadow), static_cast<const uint8_t*>(current), length)) {
    return;
  }
  std::memcpy(shadow, current, length);
  const DeltaHeader header{static_cast<uint32_t>(static_cast<uint8_t*>(shadow) - Bytes(shadow_)),
                           static_cast<uint32_t>(length)};
  std::vector<uint8_t>& data = current_->data;
  const size_t at = data.size();
  data.resize(at + sizeof(header) + length);
  std::memcpy(data.data() + at, &header, sizeof(header));
  std::memcpy(data.data() + at + sizeof(header), current, length);
}

// Resource addresses travel as header snapshots, so the render thread reads
// each header as it was when the command was recorded.
void Threaded::Translate(const State& state, Translated& out) {
  for (unsigned i = 0; i < kStages; ++i) {
    out.textures[i] = Header(state.textures[i]);
    out.palettes[i] = Header(state.palettes[i]);
  }
  for (unsigned i = 0; i < kStreams; ++i) {
    out.streams[i] = {Header(state.streams[i].buffer), state.streams[i].stride};
  }
  out.render_target = state.render_target;
  out.render_target.resource = Header(state.render_target.resource);
  out.depth_surface = state.depth_surface;
  out.depth_surface.resource = Header(state.depth_surface.resource);
}

void Threaded::SendState(const State& state) {
  // Snapshots first: taking ring space may submit the current batch, and a
  // state command must land whole in the batch that holds its draw.
  Translated translated;
  Translate(state, translated);

  const size_t start = current_->data.size();
  int32_t vs_index = -1, ps_index = -1;
  const uint8_t* now = Bytes(state);
  uint8_t* shadow = Bytes(shadow_);
  for (const StateRange& range : ranges_) {
    // Most spans are unchanged: one comparison of the whole span decides.
    if (!Differs(now + range.offset, shadow + range.offset, range.length)) continue;
    size_t at = range.offset;
    const size_t end = range.offset + range.length;
    for (; at + kBlock <= end; at += kBlock) {
      if (!Differs(now + at, shadow + at, kBlock)) continue;
      std::memcpy(shadow + at, now + at, kBlock);
      const DeltaHeader header{static_cast<uint32_t>(at), static_cast<uint32_t>(kBlock)};
      std::vector<uint8_t>& data = current_->data;
      const size_t put = data.size();
      data.resize(put + sizeof(header) + kBlock);
      std::memcpy(data.data() + put, &header, sizeof(header));
      std::memcpy(data.data() + put + sizeof(header), now + at, kBlock);
    }
    if (at < end) Delta(shadow + at, now + at, end - at);
  }
  Delta(shadow_.textures.data(), translated.textures.data(), sizeof(translated.textures));
  Delta(shadow_.palettes.data(), translated.palettes.data(), sizeof(translated.palettes));
  Delta(shadow_.streams.data(), translated.streams.data(), sizeof(translated.streams));
  Delta(&shadow_.render_target, &translated.render_target, sizeof(Surface));
  Delta(&shadow_.depth_surface, &translated.depth_surface, sizeof(Surface));

  if (state.vs.get() != shadow_.vs.get()) {
    shadow_.vs = state.vs;
    vs_index = static_cast<int32_t>(current_->vertex_shaders.size());
    current_->vertex_shaders.push_back(state.vs);
  }
  if (state.ps.get() != shadow_.ps.get()) {
    shadow_.ps = state.ps;
    ps_index = static_cast<int32_t>(current_->pixel_shaders.size());
    current_->pixel_shaders.push_back(state.ps);
  }
  const size_t length = current_->data.size() - start;
  if (length == 0 && vs_index < 0 && ps_index < 0) return;
  Cmd& cmd = Add(CmdKind::kState);
  cmd.data_offset = static_cast<uint32_t>(start);
  cmd.data_length = static_cast<uint32_t>(length);
  cmd.vertex_shader = vs_index;
  cmd.pixel_shader = ps_index;
}

}  // namespace gpu::recorder
