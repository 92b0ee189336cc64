// What the light commands build on: lights made with fixed default settings,
// the light sets stored in a model's or file's resource, and the light
// entries whose handler updates their lights and uploads every active light
// before the scene draws, with their purge and their switching.
#include <bit>

#include "game/entries/entry_lists.h"
#include "game/lights/lights.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pause.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/resources/resource_cache.h"
#include "runtime/cpu/guest_call.h"

namespace {

constexpr uint32_t kLightEntryId = 0x6000;
constexpr uint32_t kEntryLights = 40;  // the entry's first light
constexpr uint32_t kLightFlags = 8, kLightNext = 12;
constexpr uint32_t kSwitchedOff = 0x20, kSwitchable = 0x3;
constexpr uint32_t kLightSetOption = match_setup::kOptionsAFlags;  // i8
constexpr uint32_t kModelResource = 28, kResourceLightSets = 40, kLightSetList = 8;
constexpr uint32_t kEntryNext = 8;

uint32_t F(float f) {
  return std::bit_cast<uint32_t>(f);
}

// Light creation with the flags and the defaults that go with them.
uint32_t MakeLight(X86Context& ctx, uint32_t flags) {
  const uint32_t light = guest::Call(ctx, sub_000196C0);
  guest::Call(ctx, sub_00019180, {light, flags});
  guest::Call(ctx, sub_00019580, {light, 0xFFFFFFFF});
  if (flags == 0) return light;
  game::render_device::Locals v(ctx, 12);
  guest::Fill(v.at(), 0, 12);
  guest::Call(ctx, sub_00019630, {light, v.at()});
  if (flags == 7) {
    for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(v.at(4 * i), 1.0f);
    guest::Call(ctx, sub_00019690, {light, v.at()});
  }
  if (flags >= 6) guest::Call(ctx, sub_000195B0, {light, F(100.0f), F(0.0f), F(0.0f)});
  if (flags == 7) guest::Call(ctx, sub_00019590, {light, F(90.0f), F(90.0f)});
  return light;
}

template <class F>
void ForEachLight(uint32_t first, F f) {
  for (uint32_t light = first; light != 0; light = guest::Read32(light + kLightNext)) f(light);
}

bool Switchable(uint32_t light) {
  return guest::Read16(light + kLightFlags) & kSwitchable;
}

// Light set n of resource record r as a chain, or 0.
uint32_t LightSet(X86Context& ctx, uint32_t r, uint32_t n) {
  if (r == 0) return 0;
  const uint32_t sets = guest::Read32(guest::Read32(r + kResourceLightSets) + kLightSetList);
  uint32_t count = 0;
  while (guest::Read32(sets + 4 * count) != 0) ++count;
  if (n >= count) return 0;
  const uint32_t set = guest::Read32(sets + 4 * n);
  const uint32_t first = guest::Call(ctx, sub_000196E0, {guest::Read32(set)});
  const uint32_t word = guest::Read32(set + 4);
  guest::Call(ctx, sub_00019740, {first, word != 0 ? guest::Read32(word) : 0});
  guest::Call(ctx, sub_000198E0, {first, 0});
  if (static_cast<int8_t>(guest::Read8(kLightSetOption)) >= 0) {
    ForEachLight(first, [&](uint32_t light) {
      if (Switchable(light)) guest::Call(ctx, sub_00019180, {light, kSwitchedOff});
    });
  }
  return first;
}

void ModelLightSet(X86Context& ctx) {
  ctx.eax = LightSet(ctx, guest::Read32(guest::Arg(ctx, 0) + kModelResource), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

void NamedLightSet(X86Context& ctx) {
  const uint32_t r = guest::Call(ctx, sub_00075220, {guest::Arg(ctx, 0), guest::Arg(ctx, 2) | 1});
  ctx.eax = LightSet(ctx, r, guest::Arg(ctx, 1));
  guest::Return(ctx);
}

uint32_t Switch(X86Context& ctx, X86Function change) {
  const uint32_t highest = guest::Read8(game::entries::kHighestList);
  const uint32_t heads = guest::Read32(game::entries::kListHeads);
  for (uint32_t i = 0; i <= highest; ++i) {
    for (uint32_t e = guest::Read32(heads + 4 * i); e != 0; e = guest::Read32(e + kEntryNext)) {
      if (guest::Read16(e) != kLightEntryId) continue;
      ForEachLight(guest::Read32(e + kEntryLights), [&](uint32_t light) {
        if (Switchable(light)) guest::Call(ctx, change, {light, kSwitchedOff});
      });
    }
  }
  return highest + 1;
}

}  // namespace

// () -> a plain light.
GUEST_FUNCTION(000723E0) {
  ctx.eax = MakeLight(ctx, 0);
  guest::Return(ctx);
}

// () -> a light at the origin.
GUEST_FUNCTION(00072420) {
  ctx.eax = MakeLight(ctx, 5);
  guest::Return(ctx);
}

// () -> a light at the origin reaching 100.
GUEST_FUNCTION(00072480) {
  ctx.eax = MakeLight(ctx, 6);
  guest::Return(ctx);
}

// () -> a light at the origin aimed at (1, 1, 1), reaching 100, 90 by 90.
GUEST_FUNCTION(000724F0) {
  ctx.eax = MakeLight(ctx, 7);
  guest::Return(ctx);
}

// (model, n) -> light set n of the model's resource, or 0.
GUEST_FUNCTION(00072590) {
  ModelLightSet(ctx);
}

// (name, n, flags) -> light set n of the named resource, or 0.
GUEST_FUNCTION(00072640) {
  NamedLightSet(ctx);
}

// (entry, phase): the light entry's frame.
GUEST_FUNCTION(00072700) {
  const uint32_t entry = guest::Arg(ctx, 0);
  if (guest::Arg(ctx, 1) == 0) {
    const uint32_t lights = guest::Read32(entry + kEntryLights);
    if (guest::Read16(pads::pause::kWord) == 0) guest::Call(ctx, sub_00019850, {lights});
    guest::Call(ctx, sub_0001A760, {lights});
    guest::Call(ctx, sub_00019FC0, {guest::Call(ctx, sub_000135D0)});
  }
  guest::Return(ctx);
}

// () -> how many light entries were destroyed.
GUEST_FUNCTION(000723B0) {
  uint32_t count = 0;
  for (uint32_t e; (e = guest::Call(ctx, sub_000284C0, {kLightEntryId})) != 0; ++count)
    guest::Call(ctx, sub_00028000, {e});
  ctx.eax = count;
  guest::Return(ctx);
}

// () -> lists walked: bit 0x20 cleared on the lights of every light entry.
GUEST_FUNCTION(00072740) {
  ctx.eax = Switch(ctx, sub_000191A0);
  guest::Return(ctx);
}

// () -> lists walked: bit 0x20 set on the lights of every light entry.
GUEST_FUNCTION(000727B0) {
  ctx.eax = Switch(ctx, sub_00019180);
  guest::Return(ctx);
}
