// The game's vertex shaders, created once from the image's source table and
// selected by index, and the fixed part of the vertex-shader constant block.
// The game writes the viewport constants (registers 188 and 189) itself.
#include <atomic>
#include <cstring>

#include "game/maths/guest_floats.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/hle/d3d8/guest_data.h"

using namespace game::render_device;
using d3d::guest_data::kDirtyFlags;
using maths::Fld;
using maths::Real;

namespace {

constexpr uint32_t kSources = 0x99E980;        // {address of declaration word, program} pairs
constexpr uint32_t kHandlePointer = 0x99EBA8;  // the handle table, as selection reads it
constexpr uint32_t kCount = 0x9BED94;
constexpr uint32_t kShaderCount = 69;
constexpr uint32_t kHandles = 0x9BEE98;  // {handle, 12, -} per shader
constexpr uint32_t kHandleBytes = 12;
constexpr uint32_t kHandleTag = 12;

constexpr uint32_t kOwnViewportConstants = 17;
constexpr uint32_t kState139 = 0x1B02;
constexpr uint32_t kFogEnable = 0xFA6C0, kFogTable = 0xFA6C4, kFogDirty = 0x2000;
constexpr uint32_t kViewportScale = 188;
constexpr uint32_t kBiasConstant = 0x14A38C;
constexpr float kDepthScale24 = 16777215.0f;

std::atomic<uint32_t> s_bad_index{0};

void Floats(uint32_t at, std::initializer_list<float> values) {
  for (float v : values) {
    guest::WriteF32(at, v);
    at += 4;
  }
}

void One(X86Context& ctx, uint32_t reg, uint32_t data) {
  guest::Call(ctx, sub_000EC190, {}, {.ecx = reg, .edx = data});
}
void Four(X86Context& ctx, uint32_t reg, uint32_t data) {
  guest::Call(ctx, sub_000EC1F0, {}, {.ecx = reg, .edx = data});
}
void Words(X86Context& ctx, uint32_t reg, uint32_t data, uint32_t words) {
  guest::Call(ctx, sub_000EC380, {words}, {.ecx = reg, .edx = data}, guest::Convention::kStdcall);
}

void CreateShaders(X86Context& ctx) {
  for (uint32_t i = 0; i < guest::Read32(kCount); ++i) {
    const uint32_t source = kSources + 8 * i, entry = kHandles + kHandleBytes * i;
    const uint32_t declaration = guest::Read32(guest::Read32(source));
    guest::Call(ctx, sub_000EC050, {declaration, guest::Read32(source + 4), entry, 0}, {},
                guest::Convention::kStdcall);
    guest::Write32(entry + 4, kHandleTag);
  }
}

// The constant block as start-up leaves it, then the tail call into the
// library's push-buffer maintenance with the device in ecx.
void FinishStartUp(X86Context& ctx) {
  {
    Locals viewport(ctx, 24);
    guest::Fill(viewport.at(), 0, 8);
    guest::Write32(viewport.at() + 8, 640);
    guest::Write32(viewport.at() + 12, 480);
    Floats(viewport.at() + 16, {0.0f, 1.0f});
    guest::Call(ctx, sub_000EB210, {viewport.at()}, {}, guest::Convention::kStdcall);
    guest::Call(ctx, sub_000DCD60,
                {viewport.at(), guest::F(kDepthScale24), guest::F(0.0f), guest::F(0.0f)});
  }
  {
    Locals block(ctx, 16 * 12);
    const uint32_t b = block.at();
    Floats(b, {0, 0, 0, 0, 1, 1, 1, 1});
    Words(ctx, 190, b, 8);
    Floats(b, {2, 2, 2, 2});
    One(ctx, 92, b);
    Floats(b, {0, 0, 0, 0});
    for (uint32_t reg : {30u, 81u, 82u, 79u, 80u}) One(ctx, reg, b);
    Floats(b, {0, 0, 0, 2});
    One(ctx, 95, b);
    Floats(b, {0, 0, 1, 50});
    One(ctx, 33, b);
    Floats(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Four(ctx, 156, b);
    Four(ctx, 75, b);
    for (uint32_t reg = 160; reg < 184; reg += 3) Words(ctx, reg, b, 12);
  }
  guest::Call(ctx, sub_000DC940);
  guest::Call(ctx, sub_000ED850, {kState139}, {}, guest::Convention::kStdcall);
  guest::Write32(kFogEnable, 0);
  guest::Write32(kFogTable, 0);
  guest::Write32(kDirtyFlags, guest::Read32(kDirtyFlags) | kFogDirty);
  ctx.ecx = guest::Read32(d3d::guest_data::kDevicePointer);
  x86_icall(ctx, kernel::g_base, kPushMaintain);
}

}  // namespace

GUEST_FUNCTION(000DCE50) {
  guest::Write32(kCount, kShaderCount);
  guest::Call(ctx, sub_000EC530, {kOwnViewportConstants}, {}, guest::Convention::kStdcall);
  CreateShaders(ctx);
  FinishStartUp(ctx);
}

// (index) -> SetVertexShader's result. An index past the table selects
// nothing.
GUEST_FUNCTION(000DCE30) {
  const uint32_t index = guest::Arg(ctx, 0);
  if (index >= guest::Read32(kCount)) {
    if (logx::FirstFew(s_bad_index, 1)) {
      logx::Write(logx::kError, "vertex shaders: index %u is past the table", index);
    }
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  const uint32_t handle = guest::Read32(guest::Read32(kHandlePointer) + kHandleBytes * index);
  ctx.eax = guest::Call(ctx, sub_000EC780, {handle}, {}, guest::Convention::kStdcall);
  guest::Return(ctx);
}

// (viewport {x, y, width, height}, z scale, x bias, y bias): registers 188
// (scale) and 189 (offset). The integers convert as unsigned values.
GUEST_FUNCTION(000DCD60) {
  const uint32_t v = guest::Arg(ctx, 0), z_scale = guest::Arg(ctx, 1);
  const Real bias_x = maths::FloatArg(ctx, 2), bias_y = maths::FloatArg(ctx, 3);
  const auto field = [&](int i) {
    const int32_t n = static_cast<int32_t>(guest::Read32(v + 4 * i));
    Real r(ctx, n);
    return n < 0 ? r + Fld(ctx, kTwoTo32) : r;
  };
  const Real h = Fld(ctx, kHalf), bias = Fld(ctx, kBiasConstant);
  const Real half_w = field(2) * h, half_h = field(3) * h;
  Locals block(ctx, 32);
  const uint32_t b = block.at();
  maths::Fstp(b, half_w);
  maths::Fstp(b + 4, Fld(ctx, kMinusOne) * half_h);
  guest::Write32(b + 8, z_scale);
  guest::WriteF32(b + 12, 1.0f);
  maths::Fstp(b + 16, field(0) + half_w + bias_x + bias);
  maths::Fstp(b + 20, field(1) + half_h + bias_y + bias);
  guest::WriteF32(b + 24, 0.0f);
  guest::WriteF32(b + 28, 0.0f);
  One(ctx, kViewportScale, b);
  One(ctx, kViewportScale + 1, b + 16);
  guest::Return(ctx);
}

// Registers 34..63 and 79..82 to zero; the colour cache keeps its colours.
GUEST_FUNCTION(000DC940) {
  Locals zeros(ctx, 80);
  guest::Fill(zeros.at(), 0, 80);
  for (uint32_t reg = 34; reg < 64; reg += 5) Words(ctx, reg, zeros.at(), 20);
  for (uint32_t reg : {81u, 82u, 79u, 80u}) One(ctx, reg, zeros.at());
  guest::Return(ctx);
}
