// Animated values per frame. 2,000 tracks, each 31 linear segments of 20
// frames, advanced by one frame (restarted every 600 frames) into a value
// callback; and the update walk over four 100-node trees whose value nodes
// drive three rotation channels each through the property setter. Beside
// each: a plain host loop doing the same interpolation into plain memory.
// The pools must not change while the frames run (counter pool_change).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/pools/fixed_pool.h"
#include "game/scene/animated_values.h"
#include "game/scene/scene_node.h"
#include "game/scene/scene_walks.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

namespace {

namespace values = game::scene::values;
using namespace game::scene;

constexpr int kTracks = 2000, kFrames = 600, kSegments = 31, kSegmentFrames = 20;
constexpr int kTrees = 4, kNodesPerTree = 100, kChannels = 3;
constexpr uint32_t kSink = 0x13B400;  // the tracks' value callback
float s_sink[64];

void Sink(X86Context& ctx, uint8_t*) {
  s_sink[guest::Arg(ctx, 1) & 63] = guest::ReadF32(guest::Arg(ctx, 2));
  guest::Return(ctx);
}
void Nothing(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}

float Key(int track, int k) {
  return static_cast<float>((track * 7 + k * 13) % 50) * 0.1f;
}

struct World {
  X86Context* ctx = nullptr;
  uint32_t memory = 0;
  uint32_t next = 0;
  uint32_t Alloc(uint32_t bytes) {
    const uint32_t at = next;
    next += (bytes + 15) & ~15u;
    return at;
  }
};

World& Guest() {
  static World* s_world = [] {
    auto* w = new World;
    w->ctx = &benchsupport::NewGuestContext();
    uint32_t size = 0x1000000;
    mem::AllocateVirtual(w->memory, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    w->next = w->memory + 0x400000;
    // Pools grow from a region of their own.
    guest::Write32(game::pools::kPoolList, 0);
    guest::Call(*w->ctx, sub_0001C290, {0x400000, w->memory});
    guest::Call(*w->ctx, sub_00011000);
    guest::Call(*w->ctx, sub_00015840);
    // The image tables of the tracks and the property setter.
    const uint32_t steps[] = {0x15F60, 0x15EC3, 0x15EE7, 0x15EC3, 0x15ECE, 0x15EE7, 0x15F2E};
    for (uint32_t i = 0; i < 7; ++i) guest::Write32(values::kStepCases + 4 * i, steps[i]);
    const uint32_t commands[] = {0x15CD0, 0x15CD8, 0x15CE0, 0x15CE8, 0x15CF0, 0x15D0E};
    for (uint32_t i = 0; i < 6; ++i) guest::Write32(values::kCommandCases + 4 * i, commands[i]);
    for (uint32_t i = 0; i < 6; ++i) guest::Write32(values::kShapeCases + 4 * i, 0x15DA2);
    guest::WriteF64(values::kTimeThreshold, 0.0);
    guest::WriteF32(values::kUnsupportedValue, 0.0f);
    guest::Write32(0x18538, 0x1852D);  // property ids: 1, 2, 3 rotation x, y, z
    guest::Write32(0x1853C, 0x18202);
    guest::Write32(0x18540, 0x18242);
    guest::Write32(0x18544, 0x1825A);
    for (uint32_t id = 0; id <= 57; ++id) guest::Write8(0x18593 + id, id <= 3 ? id : 0);
    cpu::RegisterFunction(kSink, Sink);
    dispatch::Init();
    return w;
  }();
  return *s_world;
}

// One track template: 32 keys (one count header), a length after each key
// from the second on.
uint32_t TrackTemplate(World& w, int track, uint8_t channel) {
  std::vector<uint8_t> s = {0xF1, 0x03};  // command 1, 8 + (3 << 3) = 32 times
  for (int k = 0; k <= kSegments; ++k) {
    uint8_t b[4];
    const float v = Key(track, k);
    std::memcpy(b, &v, 4);
    s.insert(s.end(), b, b + 4);
    if (k > 0) s.push_back(kSegmentFrames);
  }
  const uint32_t stream = w.Alloc(static_cast<uint32_t>(s.size()));
  guest::WriteBytes(stream, s.data(), s.size());
  const uint32_t t = w.Alloc(20);
  guest::Fill(t, 0, 20);
  guest::Write32(t + values::kTplLength, static_cast<uint32_t>(s.size()));
  guest::Write8(t + values::kTplChannel, channel);
  guest::Write32(t + values::kTplStream, stream);
  return t;
}

uint64_t InUse(uint32_t pool) {
  return game::pools::Pool{pool}.in_use();
}

void BM_TracksPerFrame(benchmark::State& state) {
  World& w = Guest();
  std::vector<uint32_t> tracks;
  for (int i = 0; i < kTracks; ++i) {
    tracks.push_back(guest::Call(*w.ctx, sub_00016030, {TrackTemplate(w, i, i % 64)}));
  }
  const uint64_t before = InUse(values::kTrackPool) + InUse(values::kNodePool);
  int frame = kFrames;
  for (auto _ : state) {
    if (frame == kFrames) {
      for (const uint32_t t : tracks) values::RestartTracks(*w.ctx, t, 0.0f);
      frame = 0;
    }
    for (const uint32_t t : tracks) {
      guest::Call(*w.ctx, sub_00015E70, {t, 0, kSink, guest::F(frame == 0 ? 0.0f : 1.0f)});
    }
    ++frame;
  }
  state.counters["pool_change"] =
      static_cast<double>(InUse(values::kTrackPool) + InUse(values::kNodePool)) -
      static_cast<double>(before);
  for (const uint32_t t : tracks) guest::Call(*w.ctx, sub_00016000, {t});
}
BENCHMARK(BM_TracksPerFrame)->Unit(benchmark::kMicrosecond);

// The same interpolation in plain host code: per track a key array and a
// segment cursor, the value stored through a function pointer.
struct HostTrack {
  float keys[kSegments + 1];
  int segment;
  float time;
};
void HostSink(int channel, float v) {
  s_sink[channel & 63] = v;
}

void BM_HostTracksPerFrame(benchmark::State& state) {
  std::vector<HostTrack> tracks(kTracks);
  for (int i = 0; i < kTracks; ++i) {
    for (int k = 0; k <= kSegments; ++k) tracks[i].keys[k] = Key(i, k);
  }
  void (*volatile sink)(int, float) = HostSink;
  int frame = kFrames;
  for (auto _ : state) {
    if (frame == kFrames) {
      for (HostTrack& t : tracks) {
        t.segment = 0;
        t.time = 0.0f;
      }
      frame = 0;
    }
    for (int i = 0; i < kTracks; ++i) {
      HostTrack& t = tracks[i];
      t.time += frame == 0 ? 0.0f : 1.0f;
      while (t.time >= kSegmentFrames && t.segment < kSegments - 1) {
        t.time -= kSegmentFrames;
        ++t.segment;
      }
      const float a = t.keys[t.segment], b = t.keys[t.segment + 1];
      sink(i, a + (b - a) / kSegmentFrames * t.time);
    }
    ++frame;
  }
  benchmark::DoNotOptimize(s_sink);
}
BENCHMARK(BM_HostTracksPerFrame)->Unit(benchmark::kMicrosecond);

// Four trees of 100 nodes (node i the child of node (i - 1) / 3), each node
// with a looping value node of three rotation tracks.
struct Trees {
  std::vector<uint32_t> roots;
};

Trees& GuestTrees() {
  static Trees* s_trees = [] {
    World& w = Guest();
    auto* trees = new Trees;
    std::vector<uint32_t> nodes;
    for (int t = 0; t < kTrees; ++t) {
      for (int i = 0; i < kNodesPerTree; ++i) {
        const uint32_t n = w.Alloc(kNodeSize);
        guest::Fill(n, 0, kNodeSize);
        guest::Write32(n + kClass, kSceneNodeClass);
        for (int a = 0; a < 3; ++a) guest::WriteF32(n + kScale + 4 * a, 1.0f);
        uint32_t tpl = 0;
        for (int c = kChannels; c >= 1; --c) {
          const uint32_t track = TrackTemplate(w, i * 3 + c, static_cast<uint8_t>(c));
          guest::Write32(track + values::kTplNext, tpl);
          tpl = track;
        }
        const uint32_t node_tpl = w.Alloc(16);
        guest::Write32(node_tpl + values::kTplNodeFlags, values::kLoop);
        guest::WriteF32(node_tpl + values::kTplEnd, static_cast<float>(kFrames));
        guest::Write32(node_tpl + values::kTplTracks, tpl);
        guest::Write32(node_tpl + values::kTplHeldKey, 0);
        const uint32_t vn = guest::Call(*w.ctx, sub_00011900, {node_tpl});
        guest::Call(*w.ctx, sub_00011070, {vn, guest::F(0.0f)});
        guest::Write32(n + kValueNode, vn);
        if (i > 0) guest::Call(*w.ctx, sub_00017030, {nodes[t * kNodesPerTree + (i - 1) / 3], n});
        nodes.push_back(n);
      }
      trees->roots.push_back(nodes[t * kNodesPerTree]);
    }
    return trees;
  }();
  return *s_trees;
}

void BM_UpdateWalkPerFrame(benchmark::State& state) {
  World& w = Guest();
  Trees& trees = GuestTrees();
  const uint64_t before = InUse(values::kTrackPool) + InUse(values::kNodePool);
  for (auto _ : state) {
    for (const uint32_t root : trees.roots) guest::Call(*w.ctx, sub_00018660, {root});
  }
  state.counters["pool_change"] =
      static_cast<double>(InUse(values::kTrackPool) + InUse(values::kNodePool)) -
      static_cast<double>(before);
}
BENCHMARK(BM_UpdateWalkPerFrame)->Unit(benchmark::kMicrosecond);

// The same in plain host code: 400 nodes of three tracks, the values
// written into node rotations, each write marking the node dirty.
void BM_HostUpdatePerFrame(benchmark::State& state) {
  struct Node {
    HostTrack tracks[kChannels];
    float rotation[kChannels];
    bool dirty;
    float time;
  };
  std::vector<Node> nodes(kTrees * kNodesPerTree);
  for (size_t n = 0; n < nodes.size(); ++n) {
    for (int c = 0; c < kChannels; ++c) {
      for (int k = 0; k <= kSegments; ++k)
        nodes[n].tracks[c].keys[k] = Key(static_cast<int>(n) * 3 + c, k);
      nodes[n].tracks[c].segment = 0;
      nodes[n].tracks[c].time = 0;
    }
  }
  for (auto _ : state) {
    for (Node& n : nodes) {
      n.time += 1.0f;
      const bool wrap = n.time > kFrames;
      if (wrap) n.time -= kFrames;
      for (int c = 0; c < kChannels; ++c) {
        HostTrack& t = n.tracks[c];
        if (wrap)
          t.segment = 0, t.time = n.time;
        else
          t.time += 1.0f;
        while (t.time >= kSegmentFrames && t.segment < kSegments - 1) {
          t.time -= kSegmentFrames;
          ++t.segment;
        }
        const float a = t.keys[t.segment], b = t.keys[t.segment + 1];
        n.rotation[c] = a + (b - a) / kSegmentFrames * t.time;
        n.dirty = true;
      }
    }
    benchmark::DoNotOptimize(nodes.data());
  }
}
BENCHMARK(BM_HostUpdatePerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

// The controllers' update, which the walks call by name: nothing to do here.
extern "C" void sub_0001DA70(X86Context& ctx, uint8_t* base) {
  Nothing(ctx, base);
}
