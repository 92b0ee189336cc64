// The camera's debug display: the path camera's geometry drawn as lines and
// its values printed, and a print of a record with the scene view's state.
#include <vector>

#include "game/angles/angle_vectors.h"
#include "game/angles/atan2_angle.h"
#include "game/camera/camera.h"
#include "game/camera/camera_maths.h"
#include "game/camera/camera_record.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/vector.h"
#include "game/overlay/overlay.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/script/families/script_floats.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_function.h"

// Prints and draws a camera record for inspection. Line gathers a format address and its values as
// 32-bit words and hands them to sub_00075ED0 in one call. 0003CC30 treats the record as a path
// camera and draws its points against the attach matrix, while 0003F1B0 prints the general fields
// and then the scene view's matrices through 0003C610. Working points are built in Locals and not
// in the record.
GUEST_DECLARE(00079C70);  // (v) -> eax turn-unit angle

using namespace camera;
using game::render_device::Locals;
using game::script::AsDoubleWords;

namespace {

constexpr uint32_t kMatrixFormat = 0x1419F0;
constexpr uint32_t kNodesFormat = 0x141A90;
constexpr uint32_t kEyeToFormat = 0x141A6C;
constexpr uint32_t kTargetToFormat = 0x141A24;
constexpr uint32_t kAnglesFormat = 0x141A48;
constexpr uint32_t kFlagsFormat = 0x141A18;
constexpr uint32_t kFovFormat = 0x141A0C;
constexpr uint32_t kRecordFormat = 0x141B7C;
constexpr uint32_t kRateFormat = 0x141B48;
constexpr uint32_t kEyeFormat = 0x141B30;
constexpr uint32_t kTargetFormat = 0x141B18;
constexpr uint32_t kViewFovFormat = 0x141B0C;
constexpr uint32_t kCachedFormat = 0x141AFC;
constexpr uint32_t kLastFovFormat = 0x141AF0;
constexpr uint32_t kLineOptions = 23;
constexpr uint32_t kLineWidth = 6;
constexpr uint32_t kWhite = 0xFFFFFFFF, kGrey = 0x808080FF, kYellow = 0x808000FF;

// A print whose values are a mix of words and floats widened to doubles.
class Line {
 public:
  // The format takes the first of the sixteen words, which leaves fifteen for values. The chained
  // calls must follow the order the format expects.
  explicit Line(uint32_t format) { words_.push_back(format); }
  Line& Word(uint32_t w) {
    words_.push_back(w);
    return *this;
  }
  // A float widens to a double, which fills two words, low half first.
  Line& Double(float f) {
    const auto d = AsDoubleWords(f);
    words_.push_back(d.low);
    words_.push_back(d.high);
    return *this;
  }
  void Print(X86Context& ctx) const {
    uint32_t w[16] = {};
    // Sixteen words are passed whatever the format uses: spare ones are zero and words past the
    // sixteenth are dropped. The line for kRateFormat, for example, fills ten: the format, one
    // word and four doubles.
    for (size_t i = 0; i < words_.size() && i < 16; ++i) w[i] = words_[i];
    guest::Call(ctx, sub_00075ED0,
                {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12],
                 w[13], w[14], w[15]});
  }

 private:
  std::vector<uint32_t> words_;
};

void PrintPolar(X86Context& ctx, uint32_t format, uint32_t polar) {
  const Real a = maths::Fld(ctx, polar), b = maths::Fld(ctx, polar + 4);
  // kFocusLift serves as a plain multiplier here, while FocusPoint adds it to a height, so a
  // change to the constant reaches both.
  const Real r = maths::Fld(ctx, polar + 8) * K(ctx, kFocusLift);
  Line(format).Double((-a).f32()).Double((-b).f32()).Double(r.f32()).Print(ctx);
}

// Lines from p to q in one colour, through copies of both points.
void DrawLine(X86Context& ctx, uint32_t p, uint32_t q, uint32_t colour) {
  Locals room(ctx, 32);
  guest::WriteBytes(room.at(0), guest::Host(p), 12);
  guest::WriteBytes(room.at(16), guest::Host(q), 12);
  guest::Call(ctx, sub_000B4E40,
              {room.at(0), room.at(16), colour, colour, kLineWidth, kLineOptions});
}

// The direction from the attach point to `point` as two angles and the
// distance, in the attach frame when `relative`.
void PrintDirection(X86Context& ctx, uint32_t r, uint32_t point, bool relative) {
  const uint32_t attach = r + kAttachMatrix;
  Locals room(ctx, 64);
  const uint32_t v = room.at(0), m = room.at(16);
  const Vec3 t = {maths::Fld(ctx, attach + 12), maths::Fld(ctx, attach + 28),
                  maths::Fld(ctx, attach + 44)};
  Vec3 d = SubStored(maths::LoadVec3(ctx, point), t);
  const Real length = Length(d);
  // A point on the attach position has no direction; skipping the division leaves d at zero.
  if (!(length == K(ctx, kZero))) NormaliseStored(ctx, d);
  maths::StoreVec3(v, d);
  if (relative) {
    // The first call puts the transpose of the attach rotation in m, and the second turns v by it
    // in place. For a pure rotation the transpose is the inverse, so v ends up in the attach
    // frame.
    guest::Call(ctx, sub_00032940, {attach, m});
    guest::Call(ctx, sub_00033730, {m, v, v});
  }
  const int32_t g1 = static_cast<int32_t>(guest::Call(ctx, sub_00079C70, {v}));
  const int32_t g2 = static_cast<int32_t>(guest::Call(ctx, sub_00079C50, {v}));
  const Real unit = K(ctx, kFovUnitScale);
  // Signs and the distance multiplier match PrintPolar, so this line can be compared with the one
  // printed before it.
  Line(kAnglesFormat)
      .Double((-(Real(ctx, g1) * unit)).f32())
      .Double((-(Real(ctx, g2) * unit)).f32())
      .Double((length * K(ctx, kFocusLift)).f32())
      .Print(ctx);
}

void PrintPoint(X86Context& ctx, uint32_t format, uint32_t p) {
  Line(format)
      .Double(guest::ReadF32(p))
      .Double(guest::ReadF32(p + 4))
      .Double(guest::ReadF32(p + 8))
      .Print(ctx);
}

}  // namespace

// (m): a 3 x 4 matrix as three lines.
GUEST_FUNCTION(0003C610) {
  const uint32_t m = guest::Arg(ctx, 0);
  for (uint32_t row = 0; row < 3; ++row) {
    Line line(kMatrixFormat);
    // Rows lie 16 bytes apart, so row 2, column 3 is read at offset 44. A row fills nine of Line's
    // sixteen words.
    for (uint32_t c = 0; c < 4; ++c) line.Double(guest::ReadF32(m + 16 * row + 4 * c));
    line.Print(ctx);
  }
  guest::Return(ctx);
}

// (record, view): the path camera's state drawn and printed; the view is not read.
GUEST_FUNCTION(0003CC30) {
  const uint32_t r = guest::Arg(ctx, 0);
  const uint32_t attach = r + kAttachMatrix;
  Line(kNodesFormat)
      .Word(guest::Read32(r + kAttachNodeA))
      .Word(guest::Read32(r + kAttachNodeB))
      .Print(ctx);
  guest::Call(ctx, sub_000B5590, {guest::F(0.0f), attach, guest::F(5.0f)});
  Locals room(ctx, 16);
  const uint32_t t = room.at(0);
  // t is the translation column of the attach matrix, the shared end of the grey and yellow lines
  // below.
  guest::WriteF32(t, guest::ReadF32(attach + 12));
  guest::WriteF32(t + 4, guest::ReadF32(attach + 28));
  guest::WriteF32(t + 8, guest::ReadF32(attach + 44));
  if (guest::Read32(r + kPathFlags) & kEyeBlock) {
    DrawLine(ctx, r + kEyeFrom, r + kEyeTo, kWhite);
    DrawLine(ctx, r + kEyeFrom, t, kGrey);
    DrawLine(ctx, r + kEyeTo, t, kGrey);
    PrintPolar(ctx, kEyeToFormat, r + kEyeToPolar);
    // The polar values printed just above belong to the path's end point; this line gives the
    // current eye, so the two show how far the move has to go.
    PrintDirection(ctx, r, r + kEye, (guest::Read32(r + kPathFlags) & kEyeRelative) != 0);
  }
  if (guest::Read32(r + kPathFlags) & kTargetBlock) {
    // Unlike the eye, the target has no start point drawn: the lines run to its end point and its
    // current position.
    DrawLine(ctx, r + kTargetTo, t, kYellow);
    DrawLine(ctx, r + kTarget, t, kYellow);
    PrintPolar(ctx, kTargetToFormat, r + kTargetToPolar);
    PrintDirection(ctx, r, r + kTarget, (guest::Read32(r + kPathFlags) & kTargetRelative) != 0);
  }
  Line(kFlagsFormat).Word(guest::Read32(r + kFlags)).Print(ctx);
  const Real fov = Real(ctx, static_cast<int32_t>(guest::Read32(r + kFov))) * K(ctx, kFovUnitScale);
  Line(kFovFormat).Double(fov.f32()).Print(ctx);
  guest::Return(ctx);
}

// (record or 0): the record, the scene view and its matrices; nothing, and
// no view made, for no record.
GUEST_FUNCTION(0003F1B0) {
  const uint32_t r = guest::Arg(ctx, 0);
  if (r == 0) return guest::Return(ctx);
  Line(kRecordFormat)
      .Word(guest::Read32(r + kFlags))
      .Word(guest::Read32(r + kMode))
      .Word(guest::Read32(r + kUpdateCount))
      .Word(guest::Read32(r + 16))
      .Word(guest::Read32(r + 20))
      .Word(guest::Read32(r + kAttachNodeA))
      .Word(guest::Read32(r + kAttachNodeB))
      .Print(ctx);
  uint32_t view = guest::Call(ctx, sub_0003E210);
  const uint32_t m = guest::Call(ctx, sub_000144A0, {view});
  // The heading comes from the first and third entries of the matrix's third row, at 32 and 40.
  // They are passed as raw bits, and the result is negated like the other angles printed here.
  const int32_t heading = -static_cast<int32_t>(
      guest::Call(ctx, sub_00079AB0, {guest::Read32(m + 32), guest::Read32(m + 40)}));
  const Real unit = K(ctx, kFovUnitScale);
  Line(kRateFormat)
      .Word(guest::Read32(r + kPathFlags))
      .Double(guest::ReadF32(r + kReserved88))
      .Double(guest::ReadF32(r + kFollowRate))
      .Double((Real(ctx, static_cast<int32_t>(guest::Read32(r + kFov))) * unit).f32())
      .Double((Real(ctx, heading) * unit).f32())
      .Print(ctx);
  PrintPoint(ctx, kEyeFormat, r + kEye);
  PrintPoint(ctx, kTargetFormat, r + kTarget);
  view = guest::Call(ctx, sub_0003E210);
  const float f = static_cast<float>(guest::CallFloat(ctx, sub_00013370, {view}));
  Line(kViewFovFormat).Double(f).Print(ctx);
  // The inner call runs first, and the address it returns is the matrix to print.
  guest::Call(ctx, sub_0003C610, {guest::Call(ctx, sub_00014480, {view})});
  Line(kCachedFormat).Print(ctx);
  guest::Call(ctx, sub_0003C610, {guest::Call(ctx, sub_000144A0, {view})});
  Line(kLastFovFormat).Double(f).Print(ctx);
  guest::Return(ctx);
}
