/*
 * Builds text lines as lists of 32-bit words and hands them to the game's print routine,
 * sub_00075ED0. A line starts with the address of its format, gathers its arguments in the order
 * they are appended, and is sent by Print, which leaves the list unchanged. Labels skip the list
 * and pass their text alone.
 */
#include "game/mode_nine/print_line.h"

#include <bit>

#include "game/maths/guest_floats.h"
#include "game/mode_nine/mode_nine.h"
#include "game/model/model_instance.h"
#include "game/render_device/locals.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"

namespace mode_nine {
namespace {

constexpr uint32_t kPositionLabel = 0x1486F0, kHeadingFormat = 0x1486E0;
constexpr uint32_t kAngleToView = 0x1419E8;  // float: turn units to the printed angle
constexpr size_t kMaxWords = 16;

}  // namespace

PrintLine& PrintLine::Double(double d) {
  // The low half goes first, as a double lies in memory: 1.0 becomes 0, then 0x3FF00000.
  const uint64_t bits = std::bit_cast<uint64_t>(d);
  words_.push_back(static_cast<uint32_t>(bits));
  words_.push_back(static_cast<uint32_t>(bits >> 32));
  return *this;
}

uint32_t PrintLine::Print(X86Context& ctx) const {
  uint32_t w[kMaxWords] = {};
  // The call has sixteen fixed slots, format included; unused ones are zero and further words are
  // dropped.
  for (size_t i = 0; i < words_.size() && i < kMaxWords; ++i) w[i] = words_[i];
  return guest::Call(ctx, sub_00075ED0,
                     {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11],
                      w[12], w[13], w[14], w[15]});
}

uint32_t PrintLabel(X86Context& ctx, uint32_t text) {
  return guest::Call(ctx, sub_00075ED0, {text});
}

void PrintPlacement(X86Context& ctx, uint32_t instance) {
  const game::render_device::Locals p(ctx, 16);
  guest::Call(ctx, sub_0006EF30, {instance, p.at()});
  const int32_t heading = Signed(guest::Call(ctx, sub_0006EF00, {instance}));
  PrintLabel(ctx, kPositionLabel);
  guest::Call(ctx, sub_0008CEF0, {p.at()});
  const x87::Real h = x87::Real(ctx, heading) * maths::Fld(ctx, kAngleToView);
  PrintLine(kHeadingFormat).Double(h).Print(ctx);
}

}  // namespace mode_nine
