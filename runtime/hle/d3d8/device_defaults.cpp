// The library's routine that finishes device set-up. A new device starts
// from the graphics interface's documented defaults: every render state,
// texture-stage state, transform, texture stage and the screen-space offset
// is set through the same replacements the game's own calls reach, so the
// captured state, the chip-method mirror and the library's shadow tables
// begin in agreement.
//
// Values are written in the numbering the library itself uses for them, the
// graphics chip's (comparison 0x200 + n, stencil keep 0x1E00, smooth shading
// 0x1D01, solid fill 0x1B02, cull faces wound 0x900/0x901); the renderers
// read that numbering. States this system gives no meaning to are left as
// they are.
#include <bit>
#include <cstdint>

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/state/state.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/hle/d3d8/library_internals.h"
#include "runtime/hle/d3d8/resource_hooks.h"

GUEST_DECLARE(000ED160);  // chip method (ecx, edx)
GUEST_DECLARE(000ED190);  // stdcall render state by index (index, value)
GUEST_DECLARE(000EDBC0);  // stdcall texture-stage state (stage, state, value)
GUEST_DECLARE(000EAEC0);  // stdcall set transform (type, matrix address)
GUEST_DECLARE(000EB8D0);  // stdcall set screen-space offset (float x, float y)

namespace d3d {
namespace {

using guest::Convention;
using namespace guest_data;

constexpr uint32_t kFalse = 0, kTrue = 1;
constexpr uint32_t kLessEqual = 0x203, kAlways = 0x207;
constexpr uint32_t kFactorZero = 0, kFactorOne = 1, kEquationAdd = 0x8006;
constexpr uint32_t kStencilKeep = 0x1E00;
constexpr uint32_t kShadeSmooth = 0x1D01, kFillSolid = 0x1B02;
constexpr uint32_t kCullCounterClockwise = 0x901;  // faces wound counter-clockwise are culled
constexpr uint32_t kAllChannels = 0x01010101;      // alpha, red, green, blue write bits
constexpr uint32_t kAllBits = 0xFFFFFFFF;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

// Chip methods of the simple render states and their defaults. The depth
// test's default depends on the device having a depth buffer.
constexpr uint32_t kMethodDepthTest = 0x30C;
struct MethodDefault {
  uint32_t method, value;
};
constexpr MethodDefault kMethodDefaults[] = {
    {0x300, kFalse},        // alpha test
    {0x304, kFalse},        // blending
    {0x33C, kAlways},       // alpha comparison
    {0x340, 0},             // alpha reference
    {0x344, kFactorOne},    // blend source factor
    {0x348, kFactorZero},   // blend destination factor
    {0x350, kEquationAdd},  // blend equation
    {0x354, kLessEqual},    // depth comparison
    {0x358, kAllChannels},  // colour write mask
    {0x35C, kTrue},         // depth write
    {0x360, kAllBits},      // stencil write mask
    {0x364, kAlways},       // stencil comparison
    {0x368, 0},             // stencil reference
    {0x36C, kAllBits},      // stencil read mask
    {0x370, kFalse},        // stencil test
    {0x374, kStencilKeep},  // stencil depth-fail operation
    {0x378, kStencilKeep},  // stencil pass operation
    {0x37C, kShadeSmooth},  // shade mode
};

uint32_t MethodDefaultOf(uint32_t method, uint32_t depth_test, bool& known) {
  known = true;
  if (method == kMethodDepthTest) return depth_test;
  for (const MethodDefault& d : kMethodDefaults) {
    if (d.method == method) return d.value;
  }
  known = false;
  return 0;
}

constexpr uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

// Render states the library keeps by index (92 to 165). The depth test (143)
// follows the depth buffer and is set apart.
constexpr uint32_t kStateDepthTest = 143;
struct StateDefault {
  uint32_t index, value;
};
constexpr StateDefault kStateDefaults[] = {
    {92, kFalse},                  // fog
    {93, 0},                       // fog formula: none
    {94, Bits(0.0f)},              // fog start
    {95, Bits(1.0f)},              // fog end
    {96, Bits(1.0f)},              // fog density
    {102, kTrue},                  // lighting
    {103, kFalse},                 // specular
    {104, kTrue},                  // local viewer
    {105, kTrue},                  // colour from vertex
    {110, 2},                      // specular from the second vertex colour
    {111, 1},                      // diffuse from the first vertex colour
    {112, 0},                      // ambient from the material
    {113, 0},                      // emissive from the material
    {115, 0},                      // ambient light
    {138, 0},                      // fog colour
    {139, kFillSolid},             // fill mode
    {141, kFalse},                 // two-sided lighting
    {142, kFalse},                 // normalising normals
    {144, kFalse},                 // stencil test
    {145, kStencilKeep},           // stencil fail operation
    {147, kCullCounterClockwise},  // cull mode
    {148, kOpaqueWhite},           // texture factor
    {150, 0},                      // logic operation: none
};

// Texture-stage states, the same on every stage.
struct StageDefault {
  uint32_t state, value;
};
constexpr uint32_t kWrap = 1, kPointFilter = 1, kNoMipFilter = 0, kCurrent = 1, kTexture = 2;
constexpr StageDefault kStageDefaults[] = {
    {0, kWrap},         // address u
    {1, kWrap},         // address v
    {2, kWrap},         // address w
    {3, kPointFilter},  // magnification
    {4, kPointFilter},  // minification
    {5, kNoMipFilter},  // mip filter
    {6, Bits(0.0f)},    // mip level bias
    {7, 0},             // largest mip level used
    {8, 1},             // maximum anisotropy
    {11, kFalse},       // alpha kill
    {13, kCurrent},     // colour argument 0
    {14, kTexture},     // colour argument 1
    {15, kCurrent},     // colour argument 2
    {17, kCurrent},     // alpha argument 0
    {18, kTexture},     // alpha argument 1
    {19, kCurrent},     // alpha argument 2
    {20, kCurrent},     // result to the current colour
    {21, 0},            // texture-coordinate transform off
    {22, Bits(0.0f)},   // bump matrix 00
    {23, Bits(0.0f)},   // bump matrix 01
    {24, Bits(0.0f)},   // bump matrix 11
    {25, Bits(0.0f)},   // bump matrix 10
    {26, Bits(0.0f)},   // bump luminance scale
    {27, Bits(0.0f)},   // bump luminance offset
    {29, 0},            // border colour
};
// Stage 0 modulates its texel with the diffuse colour and takes the texel's
// alpha; the later stages are off.
constexpr uint32_t kColorOp = 12, kAlphaOp = 16, kCoordinateIndex = 28;
constexpr uint32_t kDisable = 1, kSelectArg1 = 2, kModulate = 4;

constexpr uint32_t kTransformTypes = 10;  // view, projection, four texture, four world
constexpr uint32_t kMatrixBytes = 64;

void SetMethod(X86Context& ctx, uint32_t method, uint32_t value) {
  guest::Call(ctx, sub_000ED160, {}, {.ecx = method, .edx = value}, Convention::kStdcall);
}

void SetRenderState(X86Context& ctx, uint32_t index, uint32_t value) {
  guest::Call(ctx, sub_000ED190, {index, value}, {}, Convention::kStdcall);
}

void SetStageState(X86Context& ctx, uint32_t stage, uint32_t state, uint32_t value) {
  guest::Call(ctx, sub_000EDBC0, {stage, state, value}, {}, Convention::kStdcall);
}

void SetRenderStates(X86Context& ctx) {
  const uint32_t depth_test = guest::Read32(kDepthSurface) != 0 ? kTrue : kFalse;
  // The states the library maps onto chip methods, by its own table, so its
  // shadow words hold the defaults of their methods.
  for (uint32_t i = 0; i < kMethodMappedStates; ++i) {
    bool known = false;
    const uint32_t method = guest::Read32(kRenderStateMethods + 4 * i) & 0x1FFC;
    const uint32_t value = MethodDefaultOf(method, depth_test, known);
    if (known) SetRenderState(ctx, i, value);
  }
  // Then the methods themselves, so the mirror holds every default whatever
  // the table names (and whatever the by-index setter copies alongside).
  SetMethod(ctx, kMethodDepthTest, depth_test);
  for (const MethodDefault& d : kMethodDefaults) SetMethod(ctx, d.method, d.value);
  for (const StateDefault& d : kStateDefaults) SetRenderState(ctx, d.index, d.value);
  SetRenderState(ctx, kStateDepthTest, depth_test);
}

void SetStageStates(X86Context& ctx) {
  for (uint32_t s = 0; s < gpu::kStages; ++s) {
    for (const StageDefault& d : kStageDefaults) SetStageState(ctx, s, d.state, d.value);
    SetStageState(ctx, s, kColorOp, s == 0 ? kModulate : kDisable);
    SetStageState(ctx, s, kAlphaOp, s == 0 ? kSelectArg1 : kDisable);
    SetStageState(ctx, s, kCoordinateIndex, s);
  }
}

// Every transform is the identity; the matrix lives on the guest stack for
// the duration of the calls.
void SetTransforms(X86Context& ctx) {
  ctx.esp -= kMatrixBytes;
  const uint32_t matrix = ctx.esp;
  for (uint32_t i = 0; i < 16; ++i) guest::WriteF32(matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  for (uint32_t t = 0; t < kTransformTypes; ++t) {
    guest::Call(ctx, sub_000EAEC0, {t, matrix}, {}, Convention::kStdcall);
  }
  ctx.esp += kMatrixBytes;
}

void SetTextures(X86Context& ctx) {
  for (uint32_t s = 0; s < gpu::kStages; ++s) {
    guest::Call(ctx, sub_000EB370, {s, 0}, {}, Convention::kStdcall);
  }
}

}  // namespace
}  // namespace d3d

GUEST_FUNCTION(000F17F0) {
  d3d::SetRenderStates(ctx);
  d3d::SetStageStates(ctx);
  d3d::SetTransforms(ctx);
  d3d::SetTextures(ctx);
  guest::Call(ctx, sub_000EB8D0, {guest::F(0.0f), guest::F(0.0f)}, {}, guest::Convention::kStdcall);
  ctx.eax = 0;
  guest::Return(ctx);
}
