// PrimBatchDraw: every producer's items laid out on the panel, text in lines
// of 60 columns, bars and gauges on lines of their own, with the panel box
// behind each line when the box colour's alpha switches boxes on.
#include "game/primitives/primitives.h"
#include "game/primitives/text_escapes.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87_real.h"

using namespace game::primitives;
using x87::Real;

namespace {

constexpr uint32_t kColumns = 60;
constexpr float kCellSize = 10.0f;
// The box spans x -10 to 610, a margin of 10 on both sides of the 60 columns of 10 units that end
// at kBarRight.
constexpr float kBoxX = -10.0f, kBoxWidth = 620.0f, kTextBoxHeight = 10.0f, kBarBoxHeight = 5.0f;
constexpr float kFirstBoxY = 5.0f, kBarRight = 600.0f;
constexpr uint32_t kTextState = 6, kBarState = 12, kGaugeState = 24;

class Layout {
 public:
  explicit Layout(X86Context& ctx)
      : ctx_(ctx),
        y_(ctx, 1.0),
        boxes_(guest::Read8(kBoxSwitch) != 0),
        box_colour_(guest::Read32(kBoxColour)) {}

  void Item(uint32_t item) {
    if (first_box_) {
      if (boxes_) {
        // No item has set up drawing yet when the first box goes out, so the set-up comes first;
        // later line boxes use the state left by the item before them.
        SetUp(kTextState);
        Box(kFirstBoxY, kTextBoxHeight);
      }
      first_box_ = false;
    }
    switch (static_cast<int32_t>(guest::Read32(item + kItemType))) {
      case kText:
        Text(item + kItemPayload);
        break;
      case kBar:
        Bar(item + kItemPayload);
        break;
      case kGauge:
        Gauge(item + kItemPayload);
        break;
      default:
        break;
    }
  }

 private:
  void SetUp(uint32_t state) {
    guest::Call(ctx_, sub_00029220, {guest::F(kCellSize), guest::F(kCellSize), state});
  }
  void Box(float y, float height) {
    guest::Call(ctx_, sub_00028E40,
                {guest::F(kBoxX), guest::F(y), guest::F(kBoxWidth), guest::F(height), box_colour_});
  }
  Real Scale() const { return Real(ctx_, guest::ReadF32(kLineScale)); }
  // Moves to the next line and puts its box down before the caller draws, so the bar or gauge
  // lands on top of the box.
  void NewLine(Real step, float box_height) {
    y_ = y_ - step;
    if (boxes_) Box((y_ * Scale() - Real(ctx_, guest::ReadF32(kBoxLift))).f32(), box_height);
  }
  float BarY() const { return (y_ * Scale() + Real(ctx_, guest::ReadF32(kBarLift))).f32(); }

  // Columns of a text: every byte but the escapes.
  static uint32_t Columns(uint32_t text) {
    uint32_t n = 0;
    for (uint32_t p = text; guest::Read8(p) != 0;) {
      if (guest::Read8(p) != '\\') {
        ++n, ++p;
        continue;
      }
      // An escape takes no column. EscapeBytes gives 0 for one cut short, and counting stops there
      // just as the text drawing in 00029250 does, so the count matches the characters that
      // advance.
      const uint32_t bytes = EscapeBytes(p);
      if (bytes == 0) break;
      p += bytes;
    }
    return n;
  }

  void Text(uint32_t text) {
    const uint32_t count = Columns(text);
    // A text is kept whole: at column 50, 10 columns still fit and 12 wrap. One longer than 60
    // columns is not split and runs past the edge.
    if (column_ + count > kColumns) {
      y_ = y_ - Real(ctx_, guest::ReadF32(kOne));
      column_ = 0;
      if (boxes_) Box((y_ * Scale() - Real(ctx_, guest::ReadF32(kBoxLift))).f32(), kTextBoxHeight);
    }
    SetUp(kTextState);
    guest::Call(ctx_, sub_00029250,
                {text, guest::F(static_cast<float>(column_ * 10)), guest::F((y_ * Scale()).f32()),
                 text_colour_});
    // Two columns stay free before the next text: after 10 columns from column 0 it starts at
    // column 12, x 120.
    column_ += count + 2;
  }

  void Gauge(uint32_t pairs) {
    if (column_ != 0) NewLine(Real(ctx_, guest::ReadF64(kGaugeLineStep)), kBarBoxHeight);
    SetUp(kGaugeState);
    const float y = BarY();
    guest::Call(ctx_, sub_00029330,
                {guest::F(0.0f), guest::F(y), guest::F(kBarRight), guest::F(y), pairs});
    // Marks the line as full, so the next text with a visible column starts a new one.
    column_ = kColumns;
  }

  void Bar(uint32_t pairs) {
    // Summed in 64 bits and then cut to 32, so a total past the signed range can turn negative and
    // the bar is dropped: two weights of 0x7FFFFFFF give -2. The loop leaves end on the
    // terminating pair.
    int64_t sum = 0;
    uint32_t end = pairs;
    for (; static_cast<int32_t>(guest::Read32(end)) > 0; end += 8) {
      sum += static_cast<int32_t>(guest::Read32(end));
    }
    const int32_t sum32 = static_cast<int32_t>(sum);
    // Tested before NewLine, so an empty bar takes up no line.
    if (end == pairs || sum32 <= 0) return;
    if (column_ != 0) NewLine(Real(ctx_, guest::ReadF64(kGaugeLineStep)), kBarBoxHeight);
    SetUp(kBarState);
    column_ = kColumns;
    // Width of one weight unit: weights 1 and 3 get a quarter and three quarters of kBarWidth.
    const Real width = Real(ctx_, guest::ReadF32(kBarWidth)) / Real(ctx_, sum32);
    const float y = BarY();
    Real x(ctx_, 0.0);
    for (uint32_t p = pairs; p < end; p += 8) {
      const int32_t weight = static_cast<int32_t>(guest::Read32(p));
      const Real x_end = x + width * Real(ctx_, weight);
      // The weight doubles as the tick count, so a tick interval has the same width in every
      // segment of a bar.
      guest::Call(ctx_, sub_00029440,
                  {guest::F(x.f32()), guest::F(y), guest::F(x_end.f32()), guest::F(y),
                   guest::F(static_cast<float>(weight)), guest::Read32(p + 4)});
      x = x_end;
    }
  }

  X86Context& ctx_;
  Real y_;
  // Starting at 60 makes the first text with a visible column wrap, which takes the first step off
  // y_ before drawing.
  uint32_t column_ = kColumns;
  bool first_box_ = true;
  // kBoxSwitch is the address of kBoxColour plus 3, the top byte of that little-endian colour.
  const bool boxes_;
  const uint32_t box_colour_;
  const uint32_t text_colour_ = 0xFFFFFFFF;
};

}  // namespace

GUEST_FUNCTION(00028A10) {
  Layout layout(ctx);
  // The next node is read after the producer has run and its items are drawn, so a producer must
  // leave its own node linked and its items intact until then.
  for (uint32_t n = guest::Read32(kBatchHead); n != 0; n = guest::Read32(n)) {
    const uint32_t producer = guest::Read32(guest::Read32(n + 4) + kEntryKey);
    for (uint32_t item = guest::CallAddress(ctx, producer); item != 0;
         item = guest::Read32(item + kItemNext)) {
      layout.Item(item);
    }
  }
  guest::Return(ctx);
}
