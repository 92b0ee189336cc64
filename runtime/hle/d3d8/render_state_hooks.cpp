// Render-state and texture-stage setters. The library keeps every value in
// shadow tables of its own and programs the chip from them; these store the
// value into the captured state and the shadow, and nothing else, because the
// game calls them many times per frame. They run without the lock.
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/hle/d3d8/register_args.h"
#include "runtime/kernel/args.h"

// Method in ecx, value in edx.
struct hle_abi_D3DDevice_SetRenderState_Simple {
  uint32_t method, value;
};

namespace d3d {

namespace {

using namespace guest_data;

// Render states that the by-index setter also stores elsewhere.
struct Special {
  uint32_t index;
  uint32_t copy_to_state;  // 0 = none
  uint32_t method;
};
constexpr Special kSpecials[] = {
    {7, 143, 0x30C},
    {14, 0, 0x35C},
    {23, 0, 0x354},
    {52, 144, 0x370},
};

void StoreRenderState(uint32_t index, uint32_t value) {
  g_state.render_states[index] = value;
  guest::Write32(RenderShadow(index), value);
}

void StoreStageState(uint32_t stage, uint32_t index, uint32_t value, bool shadow) {
  stage &= gpu::kStages - 1;
  g_state.texture_states[stage][index] = value;
  if (shadow) guest::Write32(StageShadow(stage, index), value);
}

}  // namespace

void hle_D3DDevice_SetRenderState_Simple(
    const hle::Args<hle_abi_D3DDevice_SetRenderState_Simple>& args) {
  g_state.Method(args.method) = args.value;
}

void hle_D3DDevice_SetRenderStateNotInline(uint32_t index, uint32_t value) {
  for (const Special& s : kSpecials) {
    if (s.index != index) continue;
    if (s.copy_to_state) StoreRenderState(s.copy_to_state, value);
    g_state.Method(s.method) = value;
  }
  if (index < kMethodMappedStates) {
    g_state.Method(guest::Read32(kRenderStateMethods + 4 * index)) = value;
    guest::Write32(RenderShadow(index), value);
  } else if (index < gpu::kRenderStates) {
    StoreRenderState(index, value);
  }
}

// The one-value setters of render states 136 to 165.
void hle_D3DDevice_SetRenderStateValue(uint32_t index, uint32_t value) {
  StoreRenderState(index, value);
}

void hle_D3DDevice_SetTextureStageStateNotInline(uint32_t stage, uint32_t index, uint32_t value) {
  if (index < gpu::kStageStates) StoreStageState(stage, index, value, true);
}

// The one-value setters of texture-stage states 28 to 30. Only state 28 also
// goes to the library's shadow; states 29 and 30 live in the captured state.
void hle_D3DDevice_SetTextureStageValue(uint32_t stage, uint32_t index, uint32_t value) {
  StoreStageState(stage, index, value, index == 28);
}

}  // namespace d3d

GUEST_REPLACEMENT(000ED160) {
  const hle::Args<hle_abi_D3DDevice_SetRenderState_Simple> args(ctx);
  d3d::hle_D3DDevice_SetRenderState_Simple(args);
  kernel::ReturnStdcall(ctx, args.kStackSlots, 0);
}

GUEST_REPLACEMENT(000ED190) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_SetRenderStateNotInline(args[0], args[1]);
  kernel::ReturnStdcall(ctx, 2, 0);
}

GUEST_REPLACEMENT(000EDBC0) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_SetTextureStageStateNotInline(args[0], args[1], args[2]);
  kernel::ReturnStdcall(ctx, 3, 0);
}

#define STAGE_VALUE_SETTER(ADDR, INDEX)                               \
  GUEST_REPLACEMENT(ADDR) {                                           \
    const kernel::Args args(ctx);                                     \
    d3d::hle_D3DDevice_SetTextureStageValue(args[0], INDEX, args[1]); \
    kernel::ReturnStdcall(ctx, 2, 0);                                 \
  }

STAGE_VALUE_SETTER(000ED9C0, 28)
STAGE_VALUE_SETTER(000EDB40, 29)
STAGE_VALUE_SETTER(000EDB80, 30)

#define RENDER_VALUE_SETTER(ADDR, INDEX)                                 \
  GUEST_REPLACEMENT(ADDR) {                                              \
    d3d::hle_D3DDevice_SetRenderStateValue(INDEX, kernel::Args(ctx)[0]); \
    kernel::ReturnStdcall(ctx, 1, 0);                                    \
  }

// Render state 149 has no setter of its own; it arrives by index.
RENDER_VALUE_SETTER(000ED130, 136)
RENDER_VALUE_SETTER(000ED970, 137)
RENDER_VALUE_SETTER(000ED4E0, 138)
RENDER_VALUE_SETTER(000ED850, 139)
RENDER_VALUE_SETTER(000ED8A0, 140)
RENDER_VALUE_SETTER(000ED900, 141)
RENDER_VALUE_SETTER(000ED5E0, 142)
RENDER_VALUE_SETTER(000EE5C0, 143)
RENDER_VALUE_SETTER(000EE650, 144)
RENDER_VALUE_SETTER(000EE6E0, 145)
RENDER_VALUE_SETTER(000ED5A0, 146)
RENDER_VALUE_SETTER(000ED530, 147)
RENDER_VALUE_SETTER(000ED620, 148)
RENDER_VALUE_SETTER(000ED7F0, 150)
RENDER_VALUE_SETTER(000ED460, 151)
RENDER_VALUE_SETTER(000EE940, 152)
RENDER_VALUE_SETTER(000EE9C0, 153)
RENDER_VALUE_SETTER(000EE8C0, 154)
RENDER_VALUE_SETTER(000EE900, 155)
RENDER_VALUE_SETTER(000ED4A0, 156)
RENDER_VALUE_SETTER(000ED680, 157)
RENDER_VALUE_SETTER(000EEA10, 158)
RENDER_VALUE_SETTER(000ED6F0, 159)
RENDER_VALUE_SETTER(000EE750, 160)
RENDER_VALUE_SETTER(000EE780, 161)
RENDER_VALUE_SETTER(000EE7F0, 162)
RENDER_VALUE_SETTER(000EE860, 163)
RENDER_VALUE_SETTER(000EE880, 164)
RENDER_VALUE_SETTER(000EE8A0, 165)
