// The walk of the push buffer: the guest library keeps writing chip commands
// for the calls that are not replaced; before every draw and present they are
// read back for the few that matter (immediate-mode vertices, begin/end of an
// immediate primitive, occlusion reports). The state itself comes from the
// hooks.
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/draw_paths.h"
#include "runtime/hle/d3d8/frame.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/hle/d3d8/push_commands.h"
#include "runtime/kernel/memory.h"

namespace d3d {

std::array<std::array<float, 4>, 16> g_im_attr{};
uint32_t g_im_prim = 0;
uint32_t g_im_mask = 0;
std::vector<float> g_im_vertices;

namespace {

constexpr uint32_t kMethodClearReport = 0x17C8;
constexpr uint32_t kMethodReportMode = 0x17CC;
constexpr uint32_t kMethodGetReport = 0x17D0;
constexpr uint32_t kMethodBeginEnd = 0x17FC;

float AsFloat(uint32_t v) {
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Applies one immediate-mode attribute write; false for other methods.
bool Attribute(uint32_t m, uint32_t v) {
  uint32_t k = 0;
  bool complete = false;
  if (m >= 0x1500 && m < 0x150C) {
    g_im_attr[0][(m - 0x1500) / 4] = AsFloat(v);
    g_im_attr[0][3] = 1.0f;
    complete = m == 0x1508;
  } else if (m >= 0x1518 && m < 0x1528) {
    g_im_attr[0][(m - 0x1518) / 4] = AsFloat(v);
    complete = m == 0x1524;
  } else if (m >= 0x1880 && m < 0x1900) {
    k = (m & 0x78) / 8;
    g_im_attr[k][(m & 4) != 0 ? 1 : 0] = AsFloat(v);
    g_im_attr[k][2] = 0.0f;
    g_im_attr[k][3] = 1.0f;
    complete = (m & 4) != 0;
  } else if (m >= 0x1940 && m < 0x1980) {
    k = (m & 0x3C) / 4;
    for (unsigned i = 0; i < 4; ++i) g_im_attr[k][i] = ((v >> (8 * i)) & 0xFF) / 255.0f;
    complete = true;
  } else if (m >= 0x1A00 && m < 0x1B00) {
    k = (m & 0xF0) / 16;
    const uint32_t component = (m >> 2) & 3;
    g_im_attr[k][component] = AsFloat(v);
    complete = component == 3;
  } else {
    return false;
  }
  if (g_im_prim != 0) {
    g_im_mask |= 1u << k;
    if (k == 0 && complete) {
      for (const auto& attribute : g_im_attr) {
        g_im_vertices.insert(g_im_vertices.end(), attribute.begin(), attribute.end());
      }
    }
  }
  return true;
}

void Method(uint32_t m, uint32_t v) {
  if (Attribute(m, v)) return;
  switch (m) {
    case kMethodClearReport:
      if (g_backend) g_backend->ClearReport();
      break;
    case kMethodReportMode:
      g_state.Method(kMethodReportMode) = v;
      break;
    case kMethodGetReport:
      if (g_backend) g_backend->GetReport(mem::VirtualFromPhysical(v & 0xFFFFFF));
      break;
    case kMethodBeginEnd:
      if (v != 0) {
        g_im_prim = v;
        g_im_mask = 0;
        g_im_vertices.clear();
      } else {
        EndPrimitive();
      }
      break;
    default:
      break;
  }
}

// The vertex shader that reads the attributes of `mask` packed one after
// another on stream 0, with the program of `from` (or none).
std::shared_ptr<gpu::VertexShader> PackedShader(const std::shared_ptr<gpu::VertexShader>& from,
                                                uint32_t mask) {
  struct Made {
    std::shared_ptr<gpu::VertexShader> from;  // kept alive so its address stays unique
    std::shared_ptr<gpu::VertexShader> packed;
  };
  static std::map<std::pair<const gpu::VertexShader*, uint32_t>, Made> s_made;
  static const gpu::VertexShader* s_last_from = nullptr;
  static uint32_t s_last_mask = 0;
  static std::shared_ptr<gpu::VertexShader> s_last_vs;
  if (s_last_vs && from.get() == s_last_from && mask == s_last_mask) return s_last_vs;
  Made& made = s_made[{from.get(), mask}];
  if (!made.packed) {
    auto packed = std::make_shared<gpu::VertexShader>();
    if (from) {
      packed->program = from->program;
      packed->type = from->type;
    }
    for (uint32_t j = 0; j < 16; ++j) {
      if ((mask & (1u << j)) == 0) continue;
      packed->inputs[j] = {0, packed->strides[0], 0x42};
      packed->strides[0] += 16;
    }
    made = {from, packed};
  }
  s_last_from = from.get();
  s_last_mask = mask;
  s_last_vs = made.packed;
  return s_last_vs;
}

}  // namespace

void EndPrimitive() {
  const uint32_t type = g_im_prim;
  g_im_prim = 0;
  const size_t count = g_im_vertices.size() / 64;
  if (type == 0 || count == 0) return;
  // Pre-transformed immediate vertices are drawn like any others.
  const std::shared_ptr<gpu::VertexShader> from =
      (g_state.vs_handle & 1) != 0 ? g_state.vs : nullptr;
  const uint32_t mask = g_im_mask;
  std::shared_ptr<gpu::VertexShader> packed = PackedShader(from, mask);

  static std::vector<float> s_packed;
  s_packed.clear();
  for (size_t i = 0; i < count; ++i) {
    const float* vertex = g_im_vertices.data() + 64 * i;
    for (uint32_t j = 0; j < 16; ++j) {
      if ((mask & (1u << j)) != 0)
        s_packed.insert(s_packed.end(), vertex + 4 * j, vertex + 4 * j + 4);
    }
  }
  std::shared_ptr<gpu::VertexShader> saved_vs = std::move(g_state.vs);
  const uint32_t saved_handle = g_state.vs_handle;
  g_state.vs = packed;
  g_state.vs_handle |= 1;
  DrawUp(type, static_cast<uint32_t>(count), s_packed.data(), packed->strides[0]);
  g_state.vs = std::move(saved_vs);
  g_state.vs_handle = saved_handle;
}

void Walk(uint32_t put) {
  const uint32_t w = g_walk;
  if (w == 0 || put < w) return;
  if (put > static_cast<uint64_t>(g_scratch_push) + g_scratch_size) return;
  // A flow form or a truncated command ends the walk; the rest is skipped.
  ParsePush(w, put, Method);
  g_walk = put;
}

void WalkToPut() {
  Walk(guest::Read32(guest_data::kPushPut));
}

}  // namespace d3d
