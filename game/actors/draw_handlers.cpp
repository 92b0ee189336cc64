// The entry handlers through which the three-dimensional scene is drawn:
// the view entry applies the camera and draws the layers, the registered
// objects and the particles; a model entry draws its model, with the
// see-through pass for nodes that block the camera, the tinted pass, and
// the fighters' planar shadows.
#include "game/actors/draw_handlers.h"
#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/scene_object.h"
#include "game/draw_lists/draw_list.h"
#include "game/effects/effect_system.h"
#include "game/entries/entry_lists.h"
#include "game/item_marks/item_marks.h"
#include "game/lights/lights.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_product.h"
#include "game/overlay/overlay.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "game/scene/entry_kinds.h"
#include "game/scene/fog_objects.h"
#include "game/scene/node_draw.h"
#include "game/scene/scene_node.h"
#include "game/scene/scene_walks.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/d3d8/render_state_hooks.h"

GUEST_DECLARE(000333D0);  // (out, light, direction, plane, 0): planar projection
GUEST_DECLARE(000EE650);  // render state 144 (value), stdcall

using namespace game::actors;
using maths::Fld;
using maths::Real;
namespace model = game::model;
namespace scene = game::scene;

namespace {

// Model instance flags.
constexpr uint32_t kNotDrawn = 0x3, kNoEnvironment = 0x80, kModeOne = 0x100, kOneNodeApart = 0x800,
                   kTinted = 0x1000, kSeeThrough = 0x2000;
constexpr uint32_t kNodeLimit = 36, kApartNode = 268;
constexpr uint32_t kBlocked = 0x10000, kUnblocked = 0x20000;
constexpr uint32_t kDrawModeA = 0x9BFAD4, kDrawModeB = 0x9BFAD8;
constexpr uint32_t kKeptItem = 0x9A5FC4, kMarkMode = 0x9A5FC8, kLightVector = 0x9A6060;
constexpr uint32_t kMarkCallback = 0x6DAB0;
constexpr uint32_t kTintPass = 5, kTintFlags = 0x4000000, kTintedPass = 2;
constexpr uint32_t kTintScale = 0x140ACC, kTintUnit = 0x1409C4;
constexpr uint32_t kMaterials[] = {0x14DD24, 0x14DD48, 0x14DD6C, 0x14DD90};
// The shadow's plane, direction and matrix in the image.
constexpr uint32_t kShadowPlane = 0x14DDC0, kShadowDirection = 0x14DDD0, kShadowMatrix = 0x14DDE0,
                   kShadowLift = 0x141ABC;
constexpr uint32_t kMethodCount1 = 0x40000;
// The library's state words the shadow pass keeps in step with the chip.
constexpr uint32_t kBlendEnableWord = 0xFA63C, kBlendSourceWord = 0xFA648, kBlendDestWord = 0xFA64C,
                   kDepthWriteWord = 0xFA650, kShadeWord = 0xFA658;
constexpr uint32_t kSmooth = 0x1D01, kFlat = 0x1D00;

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}

void Method(X86Context& ctx, uint32_t method, uint32_t value, uint32_t word) {
  guest::Call(ctx, sub_000ED160, {}, {.ecx = kMethodCount1 | method, .edx = value});
  guest::Write32(word, value);
}
void RenderState(X86Context& ctx, X86Function setter, uint32_t value) {
  guest::Call(ctx, setter, {value}, {}, guest::Convention::kStdcall);
}

// The draw item of node n, or none (0) when n is outside the instance's node
// limit. Outside the limit there is no node to read: the word before the node
// array belongs to the heap, and the callers write through what they get.
uint32_t NodeItem(uint32_t instance, int32_t n) {
  const uint32_t limit_at = R(instance + kNodeLimit);
  const int32_t limit = limit_at != 0 ? Field16(limit_at) : 0;
  if (limit <= 0 || n < 0 || n >= limit) return 0;
  return R(ModelNodeAt(instance, n) + model::kModelNodeItem);
}

void DrawTree(X86Context& ctx, uint32_t entry, uint32_t pass) {
  const uint32_t value = guest::Call(ctx, sub_00027390, {pass, 0});
  guest::Call(ctx, sub_00018F70, {R(entry + 40), 0, value, 0});
}

void Tinted(X86Context& ctx, uint32_t flags, uint32_t entry, uint32_t r, uint32_t g, uint32_t b,
            uint32_t a) {
  const Real scale = Fld(ctx, kTintScale), unit = Fld(ctx, kTintUnit);
  auto byte = [&](uint32_t v) {
    return crt::TruncateToInt(ctx, (Real(ctx, static_cast<int32_t>(v)) * scale * unit).value()) &
           0xFF;
  };
  const uint32_t colour = byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
  RenderState(ctx, sub_000ED620, colour);
  guest::Write32(0xFA388, 3);
  guest::Write32(0xFA398, 3);
  guest::Write32(0xFA380, 2);
  guest::Write32(0xFA390, 2);
  guest::Write32(0xFA348, R(0xFA348) | 0x800);
  guest::Write32(0xFA400, 1);
  const uint32_t kind = flags & 0xF0;
  const uint32_t material = kMaterials[kind == 0 ? 0 : kind == 0x10 ? 1 : kind == 0x20 ? 2 : 3];
  guest::Call(ctx, sub_0001FAC0, {material, 0});
  guest::Call(ctx, sub_00018F70, {R(entry + 40), 0, kTintPass, kTintFlags});
}

void CallTinted(X86Context& ctx, uint32_t flags, uint32_t entry, uint32_t alpha) {
  guest::Call(ctx, sub_0006D890, {entry, 128, 128, 128, alpha}, {.eax = flags});
}

void SeeThrough(X86Context& ctx, uint32_t pass, uint32_t instance, uint32_t entry) {
  if (R(instance) & kTinted) {
    if (pass == kTintedPass) CallTinted(ctx, 288, entry, 128);
    return;
  }
  DrawTree(ctx, entry, pass);
  if (pass != kTintedPass) return;
  const int32_t count = static_cast<int32_t>(R(instance + model::kInstanceNodeCount));
  for (int32_t j = 0; j < count; ++j) {
    const uint32_t node = ModelNodeAt(instance, j);
    if (R(node) & kBlocked) guest::Call(ctx, sub_00017FC0, {SceneOf(node), scene::kHidden});
    if (R(node) & kUnblocked) guest::Call(ctx, sub_00017F20, {SceneOf(node), scene::kHidden});
  }
  CallTinted(ctx, 16, entry, 32);
}

void MarkItems(X86Context& ctx, uint32_t instance, int32_t n, uint32_t mode) {
  guest::Write32(kKeptItem, NodeItem(instance, n));
  guest::Write32(kMarkMode, mode);
  guest::Call(ctx, sub_00016E70, {R(instance + model::kInstanceRoot), kMarkCallback, 0});
}

// The fighter whose model this is, or 0.
uint32_t Fighter(uint32_t instance) {
  for (uint32_t t = 0; t < kPorts; ++t) {
    const uint32_t actor = R(kActorTable + 4 * t);
    if (actor != 0 && R(actor + kActorInstance) == instance) return actor;
  }
  return 0;
}

void Shadow(X86Context& ctx, uint32_t entry, uint32_t instance, uint32_t actor) {
  maths::Fstp(kShadowPlane + 4, Fld(ctx, actor + kActorHeight) + Fld(ctx, kShadowLift));
  guest::Call(ctx, sub_000333D0,
              {kShadowMatrix, R(kLightVector), kShadowDirection, kShadowPlane, 0});
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  guest::Call(ctx, sub_00032870, {view + 84, kShadowMatrix, kShadowMatrix});

  const uint32_t blend = R(kBlendEnableWord), source = R(kBlendSourceWord),
                 dest = R(kBlendDestWord), depth_write = R(kDepthWriteWord);
  Method(ctx, 0x304, 1, kBlendEnableWord);
  RenderState(ctx, sub_000EE650, 1);
  Method(ctx, 0x368, 1, 0xFA66C);
  Method(ctx, 0x364, 0x205, 0xFA668);
  Method(ctx, 0x378, 0x1E01, 0xFA664);
  Method(ctx, 0x34C, 0x90000000, 0xFA67C);
  Method(ctx, 0x348, 0x8003, kBlendDestWord);
  Method(ctx, 0x344, 0, kBlendSourceWord);
  Method(ctx, 0x35C, 0, kDepthWriteWord);
  Method(ctx, 0x37C, kFlat, kShadeWord);

  const int32_t apart = static_cast<int32_t>(R(instance + kApartNode));
  guest::Call(ctx, sub_000154A0, {NodeItem(instance, apart), 1});
  MarkItems(ctx, instance, apart, 0);
  guest::Call(ctx, sub_00018F70, {R(entry + 40), kShadowMatrix, kTintPass, kTintFlags});
  // The walk above left every item but the body's undrawn. A model with a
  // node apart shows them again at the start of each draw; any other has
  // nothing else that would, and would vanish from its next draw on.
  if ((R(instance) & kOneNodeApart) == 0) MarkItems(ctx, instance, apart, 1);

  RenderState(ctx, sub_000EE650, 0);
  Method(ctx, 0x304, blend, kBlendEnableWord);
  Method(ctx, 0x344, source, kBlendSourceWord);
  Method(ctx, 0x348, dest, kBlendDestWord);
  Method(ctx, 0x35C, depth_write, kDepthWriteWord);
  Method(ctx, 0x37C, kSmooth, kShadeWord);
}

void DrawModel(X86Context& ctx, uint32_t entry, uint32_t pass) {
  const uint32_t instance = R(entry + 44);
  if (instance == 0) return;
  const uint32_t flags = R(instance);
  if (flags & kNotDrawn) return;
  guest::Call(ctx, (flags & kNoEnvironment) ? sub_0006F2C0 : sub_0006F290);
  uint32_t mode = R(kDrawModeA);
  if (mode == 0) mode = (flags & kModeOne) ? 1 : 0;
  guest::Call(ctx, sub_00014B30, {mode, 0});
  if (flags & kSeeThrough) {
    guest::Call(ctx, sub_0006D9A0, {entry}, {.eax = pass, .ecx = instance});
    return;
  }
  const int32_t apart = static_cast<int32_t>(R(instance + kApartNode));
  if (flags & kOneNodeApart) {
    guest::Call(ctx, sub_00015480, {NodeItem(instance, apart), 1});
    guest::Call(ctx, sub_0006DB00, {instance, static_cast<uint32_t>(apart), 1});
  }
  if (flags & kTinted) {
    if (pass != kTintedPass) return;
    CallTinted(ctx, 288, entry, 128);
  } else {
    DrawTree(ctx, entry, pass);
  }
  if (guest::Call(ctx, sub_00075640, {instance}) == 0) return;
  // Without a light direction (the last view was of an item with no
  // position) there is nothing to cast the shadow along.
  if (const uint32_t actor = Fighter(instance); actor != 0 && R(kLightVector) != 0)
    Shadow(ctx, entry, instance, actor);
}

void DrawView(X86Context& ctx, uint32_t entry) {
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFF});
  if (guest::Call(ctx, sub_000143F0, {R(entry + 40)}) == 0) return;
  guest::Call(ctx, sub_000273A0, {entry, 7});
  guest::Call(ctx, sub_00014B30, {R(kDrawModeA), R(kDrawModeB)});
  guest::Call(ctx, sub_00013320);
  guest::Call(ctx, sub_0005A1F0, {entry});
  guest::Call(ctx, sub_000AB350, {entry});
  guest::Call(ctx, sub_000B8670, {entry});
  guest::Call(ctx, sub_0001A300, {0});
  guest::Call(ctx, sub_000161F0, {0});
}

}  // namespace

// (view entry, pass): the camera view and everything drawn with it.
GUEST_FUNCTION(0006D810) {
  DrawView(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (model entry, pass): one model, its see-through and tinted passes and
// its shadow.
GUEST_FUNCTION(0006DB70) {
  DrawModel(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// eax flags; (entry, red, green, blue, alpha): the entry's tree tinted.
GUEST_FUNCTION(0006D890) {
  Tinted(ctx, ctx.eax, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2),
         guest::Arg(ctx, 3), guest::Arg(ctx, 4));
  guest::Return(ctx);
}

// eax pass, ecx instance; (entry): the see-through variant.
GUEST_FUNCTION(0006D9A0) {
  SeeThrough(ctx, ctx.eax, ctx.ecx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (instance, node, mode): marks the draw items of the instance's tree but
// the kept node's.
GUEST_FUNCTION(0006DB00) {
  MarkItems(ctx, guest::Arg(ctx, 0), static_cast<int32_t>(guest::Arg(ctx, 1)), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// (scene node): the marking walk's step.
GUEST_FUNCTION(0006DAB0) {
  const uint32_t keep = R(kKeptItem), mode = R(kMarkMode);
  for (uint32_t item = guest::Call(ctx, sub_000170E0, {guest::Arg(ctx, 0)}); item != 0;
       item = R(item + 4)) {
    if (item == keep) continue;
    if (mode == 0) guest::Call(ctx, sub_00015480, {item, 1});
    if (mode == 1) guest::Call(ctx, sub_000154A0, {item, 1});
  }
  guest::Return(ctx);
}
