// Debug pages of a fighter's position, aim and motion block, one TextList
// line each; angles are shown scaled, floats as doubles.
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/actors/actor_motion.h"
#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/scene_object.h"
#include "game/camera/camera.h"
#include "game/maths/guest_floats.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

namespace {

using namespace game::actors;
using guest::Read32;
using maths::Fld;
using maths::Real;

// Address of a float in the image; Fld reads the scale from there.
constexpr uint32_t kAngleShown = 0x1419E8;

// One value of a line: an angle (scaled), a float, a float shown at the
// angles' scale, or a plain word.
enum class As { kAngle, kFloat, kScaledFloat, kWord };
// One entry of a line's table: where the value lies in the actor and how it is turned into
// argument words.
struct Field {
  uint32_t offset;
  As as;
};

// Low word first, so that the two words form a little-endian double in guest memory.
void PushDouble(std::vector<uint32_t>& words, double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  words.push_back(static_cast<uint32_t>(bits));
  words.push_back(static_cast<uint32_t>(bits >> 32));
}

// Prints `format` with the listed values of the actor (or `extra`, a double
// already computed, at the end).
void PrintLine(X86Context& ctx, uint32_t format, std::vector<uint32_t> words) {
  // The number of arguments varies, so they are laid out on the guest stack by hand: the first
  // word at esp, with the format then passed in front of them by the call. Three doubles take 24
  // bytes. The same amount is added back afterwards, or the caller's stack would be off.
  const uint32_t bytes = 4 * static_cast<uint32_t>(words.size());
  ctx.esp -= bytes;
  for (size_t i = 0; i < words.size(); ++i) guest::Write32(ctx.esp + 4 * i, words[i]);
  guest::Call(ctx, sub_00075ED0, {format});
  ctx.esp += bytes;
}

// Angles and floats give two words each, a plain word gives one. The order and kinds in the list
// have to match the format string, since nothing checks them against each other.
std::vector<uint32_t> Values(X86Context& ctx, uint32_t actor, std::initializer_list<Field> fields) {
  std::vector<uint32_t> words;
  for (const Field& f : fields) {
    switch (f.as) {
      case As::kAngle: {
        // Converted as signed, so an angle below zero prints as negative.
        const Real a(ctx, static_cast<int32_t>(Read32(actor + f.offset)));
        PushDouble(words, (a * Fld(ctx, kAngleShown)).value());
        break;
      }
      case As::kFloat:
        PushDouble(words, guest::ReadF32(actor + f.offset));
        break;
      case As::kScaledFloat:
        PushDouble(words, (Fld(ctx, actor + f.offset) * Fld(ctx, kAngleShown)).value());
        break;
      case As::kWord:
        words.push_back(Read32(actor + f.offset));
        break;
    }
  }
  return words;
}

// Short names that keep the tables below readable.
constexpr As A = As::kAngle, Fl = As::kFloat, SF = As::kScaledFloat, W = As::kWord;

}  // namespace

// Position, height and aim, in four lines.
GUEST_FUNCTION(000525E0) {
  const uint32_t actor = guest::Arg(ctx, 0);
  PrintLine(ctx, 0x143104,
            Values(ctx, actor, {{380, Fl}, {384, Fl}, {388, Fl}, {396, A}, {400, A}}));
  std::vector<uint32_t> ground = Values(ctx, actor, {{kActorHeight, Fl}});
  guest::Call(ctx, sub_00069FD0);
  // The call leaves its result on the x87 stack. Popping it here both adds it after the height and
  // keeps that stack balanced.
  PushDouble(ground, x87::Pop(ctx));
  PrintLine(ctx, 0x1430E4, ground);
  PrintLine(ctx, 0x1430C0, Values(ctx, actor, {{412, A}, {416, A}, {420, Fl}, {424, Fl}}));
  PrintLine(ctx, 0x1430A8, Values(ctx, actor, {{404, A}, {408, Fl}}));
  guest::Return(ctx);
}

// The motion block, one line for each group of fields; kMotionShown is stored as a float but
// printed at the angles' scale.
GUEST_FUNCTION(000526C0) {
  const uint32_t actor = guest::Arg(ctx, 0);
  PrintLine(ctx, 0x1431E8, Values(ctx, actor, {{kMotionFlags, W}}));
  PrintLine(ctx, 0x1431C8,
            Values(ctx, actor, {{kPushAngle, A}, {kPushSpeed, Fl}, {kPushChange, Fl}}));
  PrintLine(ctx, 0x1431A8,
            Values(ctx, actor, {{kPushBAngle, A}, {kPushBSpeed, Fl}, {kPushBFactor, Fl}}));
  PrintLine(ctx, 0x143188, Values(ctx, actor, {{kAirAngle, A}, {kAirSpeed, Fl}, {kAirChange, Fl}}));
  PrintLine(ctx, 0x143170, Values(ctx, actor, {{kVerticalSpeed, Fl}, {kVerticalAccel, Fl}}));
  PrintLine(ctx, 0x143154,
            Values(ctx, actor, {{kTurnWindow, A}, {kMotionShown, SF}, {kCountdown, W}}));
  PrintLine(
      ctx, 0x143130,
      Values(ctx, actor,
             {{kTurn, A}, {kDisplacement, Fl}, {kDisplacement + 4, Fl}, {kDisplacement + 8, Fl}}));
  guest::Return(ctx);
}

// Prints four records, each under its own heading: two inside the model instance and the world
// matrices of its nodes 0 and 3.
GUEST_FUNCTION(00052EB0) {
  constexpr uint32_t kHeadings[] = {0x143208, 0x143200, 0x1431F8, 0x1431F0};
  constexpr uint32_t kWorldMatrix = 68;  // of a SceneNode
  const uint32_t actor = guest::Arg(ctx, 0);
  const uint32_t model = Read32(actor + kActorInstance);
  // Addresses rather than contents, paired with kHeadings by index, so both arrays must keep the
  // same order.
  const uint32_t records[] = {model + 156, model + 204, NodeScene(model, 0) + kWorldMatrix,
                              NodeScene(model, 3) + kWorldMatrix};
  for (uint32_t i = 0; i < 4; ++i) {
    guest::Call(ctx, sub_00075ED0, {kHeadings[i]});
    guest::Call(ctx, sub_0003C610, {records[i]});
  }
  guest::Return(ctx);
}
