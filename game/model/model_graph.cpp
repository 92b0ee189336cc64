// A model's shading graph, built from its flags, its colour record and its
// materials' contributions, and compiled into stage records once per build.
#include <array>

#include "game/classes/class_registry.h"
#include "game/materials/materials.h"
#include "game/model/model.h"
#include "game/render_device/locals.h"
#include "game/shading/compiler.h"
#include "game/shading/nodes.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model;
using game::shading::kConstantInput;
using game::shading::kTextureInput;

namespace {

// Turns a model's flags, colour record and material chain into a graph of shading nodes and
// compiles it. 0001B0B0 drops the previous build, links the shared materials in and calls the
// graph slot; BuildGraph lays a first stage, lets materials extend it in up to three passes and
// returns one root for the compiler. Colour and alpha travel as separate handles that materials
// may replace, so the order of passes and stages shapes the result.
constexpr uint32_t kConstantThree = 0x14C0C4;  // the image's value of the third constant
constexpr uint8_t kTexCoordKindMask = 0x0F, kTexCoordFromTexture = 4;
constexpr uint8_t kColourSlot = 4, kAlphaSlot = 5;
// The three pass masks share no bit and lie in the upper half of the kind byte, above the
// texture-coordinate kind. kAfterPass2 is 0x50 | 0x20 = 0x70, which tells pass 3 that both earlier
// passes have run.
constexpr uint32_t kPass1 = 0x50, kPass2 = 0x20, kPass3 = 0x80, kAfterPass2 = 0x70;

// Operand codes.
constexpr uint32_t kZ = 7, kOneCode = 8, kColourOf = 1, kAlphaOf = 5, kSelectorOf = 6;

struct Operand {
  uint32_t code, source;
};
constexpr Operand Z{kZ, 0};

class Graph {
 public:
  Graph(X86Context& ctx, uint32_t list) : ctx_(ctx), list_(list) {}

  uint32_t Stage() { return guest::Call(ctx_, sub_000208D0, {list_}); }
  uint32_t Const(uint32_t key, uint32_t kind, uint32_t format) {
    return guest::Call(ctx_, sub_00020920, {key, kind, format, list_});
  }
  void Bind(uint32_t stage, uint32_t object, uint32_t slot) {
    guest::Call(ctx_, sub_00020E80, {stage, object, slot});
  }
  // The standard operation and operands A..D of one half.
  void Colour(uint32_t s, std::array<Operand, 4> o) {
    guest::Call(ctx_, sub_000209A0, {s, 0, 0, 0, 1});
    guest::Call(ctx_, sub_00020C80,
                {s, o[0].code, o[0].source, o[1].code, o[1].source, o[2].code, o[2].source,
                 o[3].code, o[3].source});
  }
  void Alpha(uint32_t s, std::array<Operand, 4> o) {
    guest::Call(ctx_, sub_000209E0, {s, 0, 0, 0, 1});
    guest::Call(ctx_, sub_00020E20,
                {s, o[0].code, o[0].source, o[1].code, o[1].source, o[2].code, o[2].source,
                 o[3].code, o[3].source});
  }
  // Every material of the chain that takes part in the pass extends the
  // graph from the two handles at `colour` and `alpha`.
  void MaterialPass(uint32_t chain, uint8_t mask, uint32_t word, uint32_t colour, uint32_t alpha) {
    for (uint32_t m = chain; m != 0; m = guest::Read32(m + kMatNext)) {
      // A kind of 0x10 takes part in pass 1 (0x10 & 0x50) but not in the others; a stage of 255
      // keeps a material out of them all.
      if ((guest::Read8(m + kMatKind) & mask) == 0 || guest::Read32(m + kMatStage) == 255) {
        continue;
      }
      const game::classes::Descriptor d{guest::Read32(m)};
      // The handles go by address, so a material can replace them and the next one in the chain
      // builds on its result.
      guest::CallAddress(ctx_, d.slot(kMatGraphSlot), {m, mask, word, colour, alpha, list_});
    }
  }

 private:
  X86Context& ctx_;
  uint32_t list_;
};

uint32_t BuildGraph(X86Context& ctx, uint32_t model, uint32_t chain, uint32_t list) {
  guest::Write32(list, 0);
  uint32_t m4 = 0;
  for (uint32_t m = chain; m != 0; m = guest::Read32(m + kMatNext)) {
    // There is no break, so the last such material wins, even a shared one linked behind the
    // model's own.
    if ((guest::Read8(m + kMatKind) & kTexCoordKindMask) == kTexCoordFromTexture) m4 = m;
  }
  const uint32_t flags = guest::Read32(model + kFlags);
  uint32_t y = flags & kInputCount;
  if (y == 0) y = 1;
  uint32_t alpha_mode = flags & kAlphaMode;
  // Without a mode of its own, alpha follows the input count: 1 gives 0x2000, 2 gives 0x4000, and
  // 3 gives 0x6000, which also passes the 0x4000 bit tests below.
  if (alpha_mode == 0) alpha_mode = y * 0x2000;
  const bool texture_first = (flags & kTextureFirst) != 0;
  const uint32_t r = guest::Read32(model + kColours);
  const uint32_t x = m4 != 0 ? kTextureInput : kConstantInput;
  const Operand tex{kColourOf, x}, k_colour{kColourOf, kConstantInput},
      k_alpha{kAlphaOf, kConstantInput};

  Graph g(ctx, list);
  // Made on demand, so a branch that needs no constant adds no node. The key is an address in the
  // colour record, where the value sink also writes, and not the colour itself.
  const auto c1 = [&] { return g.Const(r + 4, 1, 0); };
  const auto c2 = [&] { return g.Const(r + 12, 6, 3); };

  const uint32_t s1 = g.Stage();
  // Here the first stage leaves the texture out; s3 brings it in after pass 1, so the pass 1
  // materials work on the untextured colour.
  if (texture_first) {
    if (y == 2) {
      g.Colour(s1, {Z, Z, Z, {kOneCode, 0}});
    } else {
      const uint32_t c = c1();
      g.Colour(s1, {Z, Z, Z, {kColourOf, c}});
    }
  } else if (y == 1) {
    const uint32_t c = c1();
    g.Colour(s1, {Z, Z, Z, {kColourOf, c}});
  } else if (y == 2) {
    g.Bind(s1, m4, kColourSlot);
    g.Colour(s1, {Z, Z, Z, tex});
  } else {
    const uint32_t c = c1();
    g.Bind(s1, m4, kColourSlot);
    g.Colour(s1, {tex, Z, Z, {kColourOf, c}});
  }

  if (texture_first) {
    const uint32_t c = alpha_mode == 0x4000 ? g.Const(kConstantThree, 6, 0) : c2();
    g.Alpha(s1, {Z, Z, Z, {kSelectorOf, c}});
  } else if (alpha_mode == 0x2000) {
    const uint32_t c = c2();
    g.Alpha(s1, {Z, Z, Z, {kSelectorOf, c}});
  } else if (alpha_mode == 0x4000) {
    // The colour half may not have bound the material, as with y = 1 and a mode of 0x4000.
    g.Bind(s1, m4, kColourSlot);
    g.Alpha(s1, {Z, Z, Z, k_alpha});
  } else {
    const uint32_t c = c2();
    g.Bind(s1, m4, kColourSlot);
    g.Alpha(s1, {Z, k_alpha, {kSelectorOf, c}, Z});
  }

  // The handles the material passes read and replace.
  game::render_device::Locals handles(ctx, 12);
  const uint32_t cc = handles.at(0), ca = handles.at(4), extra = handles.at(8);
  guest::Write32(cc, s1);
  guest::Write32(ca, s1);
  const auto read = [](uint32_t at) { return guest::Read32(at); };

  g.MaterialPass(chain, kPass1, 0, cc, ca);
  uint32_t pass_word = kPass1;

  if (texture_first) {
    if ((alpha_mode & 0x4000) != 0) {
      const uint32_t s2 = g.Stage();
      g.Bind(s2, 0, kAlphaSlot);
      g.Colour(s2, {Z, Z, Z, {kColourOf, read(cc)}});
      g.Alpha(s2, {Operand{kAlphaOf, read(ca)}, Z, k_alpha, Z});
      guest::Write32(cc, s2);
      guest::Write32(ca, s2);
    }
    const uint32_t s3 = g.Stage();
    g.Bind(s3, m4, kColourSlot);
    g.Colour(s3, {Z, {kColourOf, read(cc)}, tex, Z});
    guest::Write32(cc, s3);
    if ((alpha_mode & 0x4000) != 0) {
      g.Alpha(s3, {Z, {kAlphaOf, read(ca)}, k_alpha, Z});
    } else {
      g.Alpha(s3, {Operand{kAlphaOf, read(ca)}, Z, k_alpha, Z});
    }
    guest::Write32(ca, s3);
  }

  if ((flags & kSecondColour) != 0) {
    // A second colour grows in `extra` beside the main one, while pass 2 shares the alpha handle.
    // s6 then joins the two colours.
    const uint32_t c4 = g.Const(r + 8, 1, 0);
    const uint32_t s4 = g.Stage();
    g.Colour(s4, {Z, Z, Z, {kColourOf, c4}});
    guest::Write32(extra, s4);
    g.MaterialPass(chain, kPass2, kPass1, extra, ca);
    pass_word = kAfterPass2;
    const uint32_t s5 = g.Stage();
    g.Bind(s5, 0, kAlphaSlot);
    g.Colour(s5, {Z, {kColourOf, read(extra)}, k_colour, Z});
    const uint32_t s6 = g.Stage();
    g.Colour(s6, {Operand{kColourOf, s5}, Z, Z, {kColourOf, read(cc)}});
    guest::Write32(cc, s6);
  }

  // `extra` is reused here: pass 3 starts from the joined colour and leaves its result there, not
  // in cc.
  guest::Write32(extra, read(cc));
  g.MaterialPass(chain, kPass3, pass_word, extra, ca);
  const uint32_t h = read(extra), a = read(ca);
  // The caller needs one root. With no flags and no material extending the graph, both handles are
  // still s1, which is returned. With kSecondColour the colour is s6 and the alpha may still be
  // s1, so s7 joins them.
  if (h == a && game::shading::IsStage(h)) return h;
  const uint32_t s7 = g.Stage();
  g.Colour(s7, {Z, Z, Z, {kColourOf, h}});
  g.Alpha(s7, {Z, Z, Z, {kAlphaOf, a}});
  return s7;
}

}  // namespace

// Slot 7 (model, chain, node-list address) -> the graph's root.
GUEST_FUNCTION(0001AA90) {
  ctx.eax = BuildGraph(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// (model) -> the number of stage records. The previous build's records and
// nodes go first.
GUEST_FUNCTION(0001B0B0) {
  const uint32_t model = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_00021B20, {guest::Read32(model + kRecords)});
  guest::Write32(model + kRecords, 0);
  guest::Call(ctx, sub_000206E0, {guest::Read32(model + kNodes), game::shading::kAnyType, 1});
  guest::Write32(model + kNodes, 0);
  // The shared list hangs behind the model's own chain until Undo, so a return added in between
  // must call Undo first.
  MaterialChain chain(model, guest::Read32(model + kFlags));
  guest::Call(ctx, sub_00025830, {chain.first()});
  const game::classes::Descriptor d{guest::Read32(model)};
  // Called through the slot so that a derived class can supply its own graph. BuildGraph empties
  // the node list at the address passed before adding to it.
  const uint32_t root =
      guest::CallAddress(ctx, d.slot(kSlotGraph), {model, chain.first(), model + kNodes});
  ctx.eax = guest::Call(ctx, sub_00021970, {root, model + kRecords, model + kNodes});
  chain.Undo();
  guest::Return(ctx);
}
