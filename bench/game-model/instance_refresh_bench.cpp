// Model instances per frame: four instances of 60 nodes each (a tree of
// three children per node), every node's Euler pose changed, then the
// refresh that transforms each pending SceneNode through the model-node
// transform. Beside it: a plain host loop composing the same matrices
// (Euler build, offset x pose at the root, parent x local below it).
// Counter pending_left: SceneNodes still waiting for a transform (must be 0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/model/model_instance.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

namespace {

using namespace game::model;
namespace scene = game::scene;

// Measures the cost of re-posing four 60-node model trees each frame, in the guest's refresh and
// in a host loop. Guest() builds the instances, model nodes and linked SceneNodes once. Each frame
// then writes new angles, flags each node and calls the refresh per instance. The host side keeps
// its nodes in arrays and multiplies matrices down the same tree. Angle() and the constants here
// feed both sides, so a change to them keeps the two comparable.
constexpr int kInstances = 4, kNodes = 60, kChildren = 3;
constexpr float kStep = 0.01f;

struct World {
  X86Context* ctx = nullptr;
  uint32_t next = 0;
  std::vector<uint32_t> instances;
  // Zeroed blocks cut in turn from one reservation. Sizes round up to 16 bytes to keep the next
  // block aligned, and nothing is freed.
  uint32_t Alloc(uint32_t bytes) {
    const uint32_t at = next;
    guest::Fill(at, 0, bytes);
    next += (bytes + 15) & ~15u;
    return at;
  }
};

void Identity(uint32_t m) {
  const float id[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  guest::WriteBytes(m, id, sizeof id);
}

float Angle(int node, int axis, int frame) {
  // Each node and axis starts from its own angle. The frame wraps at 600, so the added part stays
  // below 6: node 2, axis 1, frame 601 gives 0.07 + 0.01 = 0.08.
  return 0.01f * static_cast<float>(node * 3 + axis) + kStep * static_cast<float>(frame % 600);
}

World& Guest() {
  static World* s_world = [] {
    auto* w = new World;
    w->ctx = &benchsupport::NewGuestContext();
    uint32_t base = 0, size = 0x400000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    w->next = base;
    guest::WriteF32(0x13FC68, 0.0f);
    guest::WriteF32(0x13FD18, 1.0f);
    // A node class whose local transform is the model-node transform.
    const uint32_t cls = w->Alloc(128);
    guest::Write32(cls + 40 + 4 * scene::kLocalTransform, kModelNodeTransform);
    for (int k = 0; k < kInstances; ++k) {
      const uint32_t inst = w->Alloc(kInstanceHeaderSize + kModelNodeSize * kNodes);
      guest::Write32(inst + kInstanceFlags, kRefreshEachPending);
      guest::Write32(inst + kInstanceNodeCount, kNodes);
      // The node array directly follows the header, which is why both were allocated as one block.
      guest::Write32(inst + kInstanceNodes, inst + kInstanceHeaderSize);
      for (uint32_t m : {kInstanceMatrix, kInstanceRootMatrix, kInstanceOffset, kInstancePose})
        Identity(inst + m);
      // The host loop's offset matrix carries the same 5 as its x translation.
      guest::WriteF32(inst + kOffsetX, 5.0f);
      std::vector<uint32_t> scenes;
      for (int i = 0; i < kNodes; ++i) {
        const uint32_t s = w->Alloc(scene::kNodeSize);
        const uint32_t node = ModelNodeAt(inst + kInstanceHeaderSize, static_cast<uint32_t>(i));
        guest::Write32(s + scene::kClass, cls);
        guest::Write32(s + scene::kFlags, kSceneAttached);
        // The SceneNode and its model node refer to each other: this link leads to the model node,
        // and kModelNodeScene below leads back. The pending check after the timed loop relies on
        // the latter.
        guest::Write32(s + scene::kTemplate, node);
        Identity(s + scene::kWorld);
        guest::Write32(node + kModelNodeFlags, kNodeEuler | (i == 0 ? kNodeRoot : 0));
        for (int a = 0; a < 3; ++a) {
          // Unit scale and a position of (1, 0, 0), the same values the host nodes start with.
          guest::WriteF32(node + kModelNodeScale + 4 * a, 1.0f);
          guest::WriteF32(node + kModelNodePosition + 4 * a, a == 0 ? 1.0f : 0.0f);
        }
        guest::Write32(node + kModelNodeOwner, inst);
        guest::Write32(node + kModelNodeScene, s);
        // Node i hangs under (i - 1) / 3: nodes 1 to 3 under node 0, node 4 under node 1. The
        // parent index is always lower, so its SceneNode is already in the list.
        if (i > 0) guest::Call(*w->ctx, sub_00017030, {scenes[(i - 1) / kChildren], s});
        scenes.push_back(s);
      }
      guest::Write32(inst + kInstanceRoot, scenes[0]);
      w->instances.push_back(inst);
    }
    return w;
  }();
  return *s_world;
}

void BM_InstanceRefreshPerFrame(benchmark::State& state) {
  World& w = Guest();
  int frame = 0;
  for (auto _ : state) {
    for (const uint32_t inst : w.instances) {
      for (int i = 0; i < kNodes; ++i) {
        const uint32_t node = ModelNodeAt(inst + kInstanceHeaderSize, static_cast<uint32_t>(i));
        for (int a = 0; a < 3; ++a) {
          guest::WriteF32(node + kModelNodeAngles + 4 * a, Angle(i, a, frame));
        }
        // OR-ing keeps the Euler and root flags written at set-up.
        guest::Write32(node + kModelNodeFlags, guest::Read32(node + kModelNodeFlags) | 0x40);
      }
      // Called once all 60 poses are written, so parents and children are transformed from the
      // same frame's angles.
      guest::Call(*w.ctx, sub_0006E900, {inst});
    }
    ++frame;
  }
  // Every node's SceneNode must have been transformed (0 left pending).
  int pending = 0;
  // Runs outside the timed loop and shows the state left by the last refresh.
  for (const uint32_t inst : w.instances) {
    for (int i = 0; i < kNodes; ++i) {
      const uint32_t node = ModelNodeAt(inst + kInstanceHeaderSize, static_cast<uint32_t>(i));
      pending += scene::Pending(guest::Read32(node + kModelNodeScene));
    }
  }
  state.counters["pending_left"] = pending;
}
BENCHMARK(BM_InstanceRefreshPerFrame)->Unit(benchmark::kMicrosecond);

struct HostNode {
  float angles[3], scale[3], position[3];
  // Index of the parent in the same array, or -1 for the root.
  int parent;
  float world[12];
};

// out = a x b for 3x4 matrices, b applied first.
void Multiply(const float* a, const float* b, float* out) {
  // The result is collected in a local array, so out may be the same matrix as a or b.
  float r[12];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      // The fourth row is taken as 0 0 0 1, so just the last column picks up a's translation.
      r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                     (j == 3 ? a[4 * i + 3] : 0.0f);
    }
  }
  for (int k = 0; k < 12; ++k) out[k] = r[k];
}

// Rz Ry Rx with the scale per column and the translation.
void Euler(const HostNode& n, float* m) {
  const float sx = std::sin(n.angles[0]), cx = std::cos(n.angles[0]);
  const float sy = std::sin(n.angles[1]), cy = std::cos(n.angles[1]);
  const float sz = std::sin(n.angles[2]), cz = std::cos(n.angles[2]);
  const float r[9] = {cz * cy,
                      cz * sy * sx - sz * cx,
                      cz * sy * cx + sz * sx,
                      sz * cy,
                      sz * sy * sx + cz * cx,
                      sz * sy * cx - cz * sx,
                      -sy,
                      cy * sx,
                      cy * cx};
  for (int row = 0; row < 3; ++row) {
    // Scaling by column applies the scale before the rotation, along the node's own axes.
    for (int col = 0; col < 3; ++col) m[4 * row + col] = r[3 * row + col] * n.scale[col];
    m[4 * row + 3] = n.position[row];
  }
}

void BM_HostRefreshPerFrame(benchmark::State& state) {
  std::vector<std::vector<HostNode>> instances(kInstances, std::vector<HostNode>(kNodes));
  for (auto& nodes : instances) {
    for (int i = 0; i < kNodes; ++i) {
      nodes[i] = HostNode{{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, i == 0 ? -1 : (i - 1) / kChildren, {}};
    }
  }
  const float offset[12] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0};
  int frame = 0;
  for (auto _ : state) {
    for (auto& nodes : instances) {
      for (int i = 0; i < kNodes; ++i) {
        for (int a = 0; a < 3; ++a) nodes[i].angles[a] = Angle(i, a, frame);
      }
      // Index order matters: a parent's world matrix must be this frame's before a child uses it.
      // Parents have lower indices, such as 19 for node 59, so one forward pass is enough.
      for (int i = 0; i < kNodes; ++i) {
        float local[12];
        Euler(nodes[i], local);
        if (nodes[i].parent < 0) {
          // The root has no parent matrix, so the instance offset takes that place.
          Multiply(offset, local, nodes[i].world);
        } else {
          Multiply(nodes[nodes[i].parent].world, local, nodes[i].world);
        }
      }
      benchmark::DoNotOptimize(nodes.data());
    }
    ++frame;
  }
}
BENCHMARK(BM_HostRefreshPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
