// Four 100-node trees (each node the child of node (i - 1) / 3 of its tree).
// A frame moves a few nodes through the translation setter and then reads
// every world matrix through the reader that rebuilds pending nodes. Beside
// it: a frame without changes, and a plain host loop that composes every
// node's matrix from its rotation, scale and translation.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "game/classes/class_registry.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/guest_test.h"

namespace {
// Shared between the builder hook below and the two lazy benchmarks. Each of those sets it to zero
// after an untimed full read and divides it by the iteration count at the end, so setup work stays
// out of the average.
int s_builds = 0;
}  // namespace

// The Euler builder counts the nodes it rebuilds.
extern "C" void sub_0001BB90(X86Context& ctx, uint8_t* base) {
  ++s_builds;
  __imp__sub_0001BB90(ctx, base);
}

namespace {

using namespace game::scene;

constexpr int kTrees = 4, kNodesPerTree = 100, kMovedPerTree = 3;

struct Scene {
  X86Context* ctx;
  std::vector<uint32_t> nodes;  // tree t's node i at t * 100 + i
};

// Angles in radians that repeat every 50 steps and stay between 0 and 0.49. Node 10 on axis 2
// gives (70 + 26) % 50 = 46, so 0.46.
float Angle(int i, int axis) {
  return 0.01f * static_cast<float>((i * 7 + axis * 13) % 50);
}

Scene& Guest() {
  // Built once, on the first call, and then shared: translations moved by one benchmark are still
  // in place when the next one runs.
  static Scene* s_scene = [] {
    harness::EnsureGuestSpace();
    mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
    auto* scene = new Scene;
    scene->ctx = new X86Context;
    cpu::ResetContext(*scene->ctx);
    scene->ctx->esp = mem::AllocStack(0x10000) - 16;
    dispatch::Init();
    guest::WriteF64(kParentScaleNumerator, 1.0);
    // SceneNodeClass needs only its transform slot here.
    game::classes::Descriptor{kSceneNodeClass}.slot(kLocalTransform) = 0x18D30;
    // The allocator fills in the address. The 400 nodes take 400 * 160 = 64,000 bytes of this
    // megabyte.
    uint32_t memory = 0, size = 0x100000;
    mem::AllocateVirtual(memory, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    for (int t = 0; t < kTrees; ++t) {
      for (int i = 0; i < kNodesPerTree; ++i) {
        const uint32_t n = memory;
        memory += 160;
        guest::Fill(n, 0, 160);
        guest::Write32(n + kClass, kSceneNodeClass);
        // A node starts out pending, so the first read has to build its matrix.
        guest::Write32(n + kFlags, kDirty);
        for (int a = 0; a < 3; ++a) {
          guest::WriteF32(n + kRotation + 4 * a, Angle(i, a));
          guest::WriteF32(n + kScale + 4 * a, 1.0f);
          guest::WriteF32(n + kTranslation + 4 * a, 0.5f * static_cast<float>(a + 1));
        }
        // Its own world-scale record, so the pool is never needed.
        guest::Write32(n + kWorldScale, n + 136);
        // Node 0 is the root. For any other node (i - 1) / 3 is below i, so the parent is already
        // in the list: node 20 of tree 2 finds node 6 at index 206.
        if (i > 0) {
          const uint32_t parent = scene->nodes[t * kNodesPerTree + (i - 1) / 3];
          guest::Call(*scene->ctx, sub_00017030, {parent, n});
        }
        scene->nodes.push_back(n);
      }
    }
    return scene;
  }();
  return *s_scene;
}

void ReadAll(Scene& s) {
  for (uint32_t n : s.nodes) benchmark::DoNotOptimize(guest::Call(*s.ctx, sub_0001DE10, {n}));
}

void BM_LazyFrameWithMoves(benchmark::State& state) {
  Scene& s = Guest();
  // Clears what setup or an earlier run left pending, before the counter is reset and timing
  // starts.
  ReadAll(s);
  float x = 0;
  s_builds = 0;
  for (auto _ : state) {
    x += 0.001f;
    for (int t = 0; t < kTrees; ++t) {
      for (int k = 0; k < kMovedPerTree; ++k) {
        // Picks nodes 20, 45 and 70. Node 20 has the children 61, 62 and 63, which have none
        // themselves, while 45 and 70 are leaves, so the moves affect six world matrices per tree,
        // 24 per frame.
        const uint32_t n = s.nodes[t * kNodesPerTree + 20 + 25 * k];
        guest::Call(*s.ctx, sub_00017DB0, {n, guest::F(x)});
      }
    }
    ReadAll(s);
  }
  state.counters["builds_per_frame"] =
      benchmark::Counter(static_cast<double>(s_builds) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LazyFrameWithMoves)->Unit(benchmark::kMicrosecond);

void BM_LazyFrameWithoutChanges(benchmark::State& state) {
  Scene& s = Guest();
  ReadAll(s);
  s_builds = 0;
  for (auto _ : state) ReadAll(s);
  state.counters["builds_per_frame"] =
      benchmark::Counter(static_cast<double>(s_builds) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LazyFrameWithoutChanges)->Unit(benchmark::kMicrosecond);

// The host equivalent: every node composed every frame, parent before child.
void BM_HostComposeAll(benchmark::State& state) {
  struct HostNode {
    std::array<float, 3> r, s, t;
    int parent;
    std::array<float, 12> world;
  };
  std::vector<HostNode> nodes;
  for (int tree = 0; tree < kTrees; ++tree) {
    for (int i = 0; i < kNodesPerTree; ++i) {
      HostNode n{};
      for (int a = 0; a < 3; ++a) {
        n.r[a] = Angle(i, a);
        n.s[a] = 1.0f;
        n.t[a] = 0.5f * static_cast<float>(a + 1);
      }
      // An index into the whole list, not into the tree: node 5 of tree 1 has parent 101. Roots
      // hold -1.
      n.parent = i > 0 ? tree * kNodesPerTree + (i - 1) / 3 : -1;
      nodes.push_back(n);
    }
  }
  float x = 0;
  for (auto _ : state) {
    x += 0.001f;
    for (int t = 0; t < kTrees; ++t) {
      // The same nodes move as in the lazy benchmark, but the work per frame doesn't depend on it,
      // since every matrix is composed again anyway.
      for (int k = 0; k < kMovedPerTree; ++k) nodes[t * kNodesPerTree + 20 + 25 * k].t[0] = x;
    }
    for (HostNode& n : nodes) {
      const float sx = std::sin(n.r[0]), cx = std::cos(n.r[0]), sy = std::sin(n.r[1]),
                  cy = std::cos(n.r[1]), sz = std::sin(n.r[2]), cz = std::cos(n.r[2]);
      // Three rows of four, for column vectors: scale first, then rotation about x, y and z in
      // that order, with the translation in the fourth column.
      const float l[12] = {cy * cz * n.s[0],
                           (sx * sy * cz - cx * sz) * n.s[1],
                           (cx * sy * cz + sx * sz) * n.s[2],
                           n.t[0],
                           cy * sz * n.s[0],
                           (sx * sy * sz + cx * cz) * n.s[1],
                           (cx * sy * sz - sx * cz) * n.s[2],
                           n.t[1],
                           -sy * n.s[0],
                           sx * cy * n.s[1],
                           cx * cy * n.s[2],
                           n.t[2]};
      if (n.parent < 0) {
        std::copy(l, l + 12, n.world.begin());
        continue;
      }
      // Parents come earlier in the list, so this matrix already belongs to the current frame.
      // Another node order would mix in last frame's values.
      const std::array<float, 12>& p = nodes[n.parent].world;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
          // The missing fourth row counts as 0 0 0 1, so the parent's translation is added only in
          // column 3.
          n.world[4 * i + j] = p[4 * i] * l[j] + p[4 * i + 1] * l[4 + j] + p[4 * i + 2] * l[8 + j] +
                               (j == 3 ? p[4 * i + 3] : 0.0f);
        }
      }
    }
    // Exposing the array and then clobbering memory makes the compiler carry out the matrix
    // writes, which nothing else reads after the last frame.
    benchmark::DoNotOptimize(nodes.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HostComposeAll)->Unit(benchmark::kMicrosecond);

}  // namespace
