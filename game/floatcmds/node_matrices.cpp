// The node family's local matrices: identity, copies of matrices and
// columns, pointing along a direction, facing the camera, rotations about an
// axis, following a node of the default actor; and the addresses of a
// node's local matrix and of its SceneNode. A matrix operand's value is the
// guest address of a 3x4 matrix; vector operands are the floats themselves.
#include "game/camera/camera.h"
#include "game/floatcmds/group_models.h"
#include "game/floatcmds/node_family.h"
#include "game/floatcmds/vector_helpers.h"
#include "game/maths/matrix_basic.h"
#include "game/render_device/locals.h"
#include "game/scene/directions.h"
#include "game/scene/part_lookup.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::floatcmds {
namespace {

constexpr uint32_t kViewMatrix = 84;
constexpr uint32_t kAxisX = 88;  // 'X'; 'Y' and 'Z' follow
constexpr uint32_t kActorInstance = 264, kActorPartMap = 268;
constexpr uint32_t kMatrixBytes = 48;

// Resolves member to attached instance to node j, and gives the guest address of that node's local
// matrix.
uint32_t LocalOf(uint32_t member, uint32_t j) {
  return NodeOf(Attached(member), j) + node_field::kLocal;
}

// T: the camera view's transposed rotation.
void CameraRotation(X86Context& ctx, uint32_t t) {
  const uint32_t view = guest::Call(ctx, sub_0003E210);
  guest::Call(ctx, sub_00032940, {view + kViewMatrix, t});
}

// Bodies whose header names two operands; the remaining ones take a single operand. A two-operand
// body left out of this list would be resolved as single, making its second operand and the end of
// the command wrong.
bool IsPairBody(uint32_t body) {
  switch (body) {
    case 0x96E30:
    case 0x96EBA:
    case 0x96F66:
    case 0x99878:
    case 0x96FFF:
    case 0x99BA2:
    case 0x99E90:
    case 0x99C75:
    case 0x9991C:
      return true;
  }
  return false;
}

}  // namespace

uint32_t NodeMatrixCommand(Command& c, uint32_t body) {
  // Ownership is settled before any operand is resolved, because resolving can write temps. A new
  // body must be added here as well as in the switch further down, and in IsPairBody if it takes a
  // pair.
  switch (body) {
    case 0x96DC1:
    case 0x96E30:
    case 0x96EBA:
    case 0x96F66:
    case 0x99878:
    case 0x96FFF:
    case 0x99BA2:
    case 0x97D02:
    case 0x97E86:
    case 0x99985:
    case 0x99E90:
    case 0x99C75:
    case 0x9991C:
      break;
    default:
      return kNotMine;
  }
  X86Context& ctx = c.ctx;
  OperandList o(c);
  if (!(IsPairBody(body) ? o.Pair() : o.Single())) return BadOperand(kNodeFamily, c);
  // This body takes a third operand, the node index, where the others have an inline word for it.
  if (body == 0x9991C && !o.Next()) return BadOperand(kNodeFamily, c);
  // b is an address and has meaning only for the pair bodies. In 0x99C75 and 0x9991C the first
  // operand is the destination, so x and n go unused there.
  const uint32_t x = Load(o[0]), b = o[1];
  const int32_t n = static_cast<int32_t>(x);
  const uint32_t j = o.Inline(0);
  // Runs f on the local matrix of node j for the members that n selects.
  auto each = [&](auto f) { ForMembers(c.env, n, [&](uint32_t m) { f(LocalOf(m, j)); }); };
  switch (body) {
    case 0x96DC1:
      each([&](uint32_t local) { guest::Call(ctx, sub_000327E0, {local}); });
      return o.end() + 4;
    case 0x96E30: {
      // The source is one step further away than a vector operand: the word at b holds the matrix
      // address, so it is loaded first and the loaded address is what gets tested.
      const uint32_t src = Load(b);
      if (Usable(src)) each([&](uint32_t local) { guest::Call(ctx, sub_00032810, {src, local}); });
      return o.end() + 4;
    }
    case 0x96EBA: {
      // One word packs both columns: the destination in the low half, the source in the high half.
      // For example 0x00020001 puts column 2 of src into column 1 of the local matrix.
      const uint32_t src = Load(b), de = o.Inline(1);
      if (Usable(src)) {
        each([&](uint32_t local) {
          guest::Call(ctx, sub_000923A0, {local, de & 0xFFFF, de >> 16, src});
        });
      }
      return o.end() + 8;
    }
    case 0x96F66:
    case 0x99878: {
      const uint32_t column = o.Inline(1);
      if (!Usable(b)) return o.end() + 8;
      each([&](uint32_t local) {
        // Both bodies work on one column with the vector at b: the first hands it to a routine,
        // the second adds it to what is there. With column 3 the sum goes to local +12, +28 and
        // +44, which is the translation at node +128, +144 and +160.
        if (body == 0x96F66) {
          guest::Call(ctx, sub_00092340, {local, column, b});
          return;
        }
        for (uint32_t r = 0; r < 3; ++r) {
          const uint32_t at = local + 16 * r + 4 * column;
          guest::WriteF32(at, (LoadF(ctx, at) + LoadF(ctx, b + 4 * r)).f32());
        }
      });
      return o.end() + 8;
    }
    case 0x96FFF:
      if (Usable(b)) each([&](uint32_t local) { guest::Call(ctx, sub_0009E000, {local, b}); });
      return o.end() + 4;
    case 0x99BA2: {
      const uint32_t actor = guest::Read32(c.env + group::kActor), de = o.Inline(1);
      // The part's matrix is looked up once on the group's default actor, so the members all take
      // their column from the same source.
      const uint32_t m = guest::Call(
          ctx, sub_0009DA70,
          {guest::Read32(actor + kActorPartMap), guest::Read32(actor + kActorInstance), Load(b)});
      each([&](uint32_t local) {
        guest::Call(ctx, sub_000923A0, {local, de & 0xFFFF, de >> 16, m});
      });
      return o.end() + 8;
    }
    case 0x97D02: {
      const uint32_t k = o.Inline(1), w = o.Inline(2);
      const uint32_t actor = guest::Read32(c.env + group::kActor);
      const uint32_t followed = guest::Read32(actor + kActorInstance);
      // A lambda, so that the whole-matrix copy below reads the followed node's scene pointer
      // again for each member.
      auto scene_node = [&] { return guest::Read32(NodeOf(followed, k) + model::kModelNodeScene); };
      if (w == 0) {
        each([&](uint32_t local) {
          guest::Call(ctx, sub_00032810, {scene_node() + scene::kWorld, local});
        });
        return o.end() + 12;
      }
      render_device::Locals v(ctx, 12);
      // For a nonzero w only the translation, the fourth column of the world matrix, is taken. It
      // is copied to a temp before the first member's matrix is changed.
      const uint32_t s = scene_node();
      for (uint32_t i = 0; i < 3; ++i)
        guest::Write32(v.at(4 * i), guest::Read32(s + scene::kWorld + 12 + 16 * i));
      each([&](uint32_t local) { guest::Call(ctx, sub_00094610, {local, local, v.at()}); });
      return o.end() + 12;
    }
    case 0x97E86:
    case 0x99985: {
      // 0x97E86 carries no W word, so it gets 2 to pass the range check below and its end is 4
      // bytes on instead of 8.
      const uint32_t w = body == 0x99985 ? o.Inline(1) : 2;
      const uint32_t next = o.end() + (body == 0x99985 ? 8 : 4);
      // W indexes kCopies, which has three rows.
      if (w > 2) return next;
      render_device::Locals t(ctx, kMatrixBytes);
      CameraRotation(ctx, t.at());
      // Column e of T into column d, in the order given per W.
      static constexpr uint32_t kCopies[3][3][2] = {
          {{1, 0}, {2, 1}, {0, 2}}, {{2, 0}, {0, 1}, {1, 2}}, {{0, 0}, {1, 1}, {2, 2}}};
      each([&](uint32_t local) {
        if (body == 0x97E86) {
          // Only the 3x3 part is copied, so the node keeps its translation in column 3.
          for (uint32_t r = 0; r < 3; ++r) {
            for (uint32_t col = 0; col < 3; ++col)
              guest::Write32(local + 16 * r + 4 * col, guest::Read32(t.at(16 * r + 4 * col)));
          }
          return;
        }
        // For w = 0 the pairs put column 0 of T into column 1, column 1 into column 2 and column 2
        // into column 0; w = 2 keeps the columns in place.
        for (const auto& copy : kCopies[w])
          guest::Call(ctx, sub_000923A0, {local, copy[0], copy[1], t.at()});
      });
      return next;
    }
    case 0x99E90: {
      // The first inline word is a mode here, not a node. The second packs the node in its low
      // half and the axis in its high half: 0x00010005 is node 5 about 'Y'.
      const uint32_t w = j, jaxis = o.Inline(1);
      const uint32_t node = jaxis & 0xFFFF, axis = jaxis >> 16;
      if (w > 1 || axis > 2 || !Usable(b)) return o.end() + 8;
      render_device::Locals tmp(ctx, kMatrixBytes);
      ForMembers(c.env, n, [&](uint32_t m) {
        const uint32_t local = LocalOf(m, node);
        const uint32_t angle = ScriptAngle(ctx, LoadF(ctx, b));
        // Mode 0 has the routine write straight to the local matrix. Mode 1 builds the rotation in
        // tmp and then combines it with the existing local matrix.
        if (w == 0) {
          guest::Call(ctx, sub_0003C5C0, {local, kAxisX + axis, angle});
          return;
        }
        guest::Call(ctx, sub_0003C5C0, {tmp.at(), kAxisX + axis, angle});
        guest::Call(ctx, sub_0006DFD0, {local, local, tmp.at()});
      });
      return o.end() + 8;
    }
    case 0x99C75:
    case 0x9991C: {
      // The mask keeps the lookup within the attachment table, and the test below rejects an index
      // that was too large. An index equal to kMaxAttachments would otherwise pass as member 0.
      const uint32_t member = MemberAttachment(c.env, Load(b) & (group::kMaxAttachments - 1));
      if (member == 0 || Load(b) >= group::kMaxAttachments) {
        // Nothing is stored for a missing member, so the destination keeps its old value.
        return body == 0x99C75 ? o.end() + 4 : o.end();
      }
      if (body == 0x99C75) {
        Store(o[0], LocalOf(member, j));
        return o.end() + 4;
      }
      // Stores the scene node pointer read from the model node, whereas 0x99C75 stores an address
      // inside the model node itself.
      Store(o[0], guest::Read32(NodeOf(Attached(member), Load(o[2])) + model::kModelNodeScene));
      return o.end();
    }
  }
  // Not reached while the two switches list the same bodies, since each case above returns.
  return kNotMine;
}

}  // namespace game::floatcmds
