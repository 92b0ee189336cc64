// The value pages over a fixed set of fields: two or five inline values of
// the instruction (pages 1 to 3), or the record after the instruction's
// operand B (three floats on pages 5 and 6, four or two 16-bit values on
// pages 7 to 9).
#include <array>

#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/render_device/locals.h"
#include "game/text_menu/pages.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

namespace text_menu {
namespace {

// How a field is read from and stored back into its 16-bit or float slot.
enum class Form { kRaw, kScaled, kPlusOne, kFloat };

constexpr uint32_t kScaleA = 0x140EB8, kScaleB = 0x141C84;  // image floats
constexpr uint32_t kFloatStep = maths::kUnit;

// Formats the page draws with.
constexpr uint32_t kValue = 0x141BF8, kFloatValue = 0x142048, kRowSeparator = 0x142044,
                   kRowEnd = 0x141D94;

struct Field {
  Form form;
  uint32_t offset;
};

class FieldPage {
 public:
  FieldPage(X86Context& ctx, uint32_t record, const std::vector<Field>& fields)
      : ctx_(ctx), record_(record), count_(static_cast<int32_t>(fields.size())) {
    int32_t i = 0;
    for (const Field& f : fields) fields_[i++] = f;
    for (i = 0; i < count_; ++i) start_[i] = value_[i] = Read(fields_[i]);
  }

  int32_t count() const { return count_; }
  double value(int32_t i) const { return value_[i]; }
  double start(int32_t i) const { return start_[i]; }
  int32_t selected() const { return selected_; }

  // The words a print takes for field i of the current or start values.
  void Add(std::vector<uint32_t>& args, int32_t i, bool start) const {
    const double v = start ? start_[i] : value_[i];
    if (fields_[i].form == Form::kFloat) {
      AddDouble(args, v);
    } else {
      args.push_back(static_cast<uint32_t>(static_cast<int32_t>(v)));
    }
  }
  std::vector<uint32_t> Values(bool start = false) const {
    std::vector<uint32_t> args;
    for (int32_t i = 0; i < count_; ++i) Add(args, i, start);
    return args;
  }

  void Edit(int32_t position, const std::function<void()>& draw) {
    const FieldInput input{[&](int direction) {
                             Step(direction);
                             StoreAll();
                             SetMark(position, true);
                           },
                           [&] {
                             value_ = start_;
                             StoreAll();
                             SetMark(position, false);
                           }};
    EditLoop(
        ctx_, [&] { ReadFieldInput(selected_, count_, input); }, draw);
  }

  // Prints the row of values (current or start) with the separators; the
  // selected current value is highlighted.
  void Row(uint32_t format, bool start) const {
    for (int32_t i = 0; i < count_; ++i) {
      if (!start) Colour(ctx_, i == selected_ ? kHighlight : kWhite);
      std::vector<uint32_t> v;
      Add(v, i, start);
      Print(ctx_, format, v);
      if (!start) Colour(ctx_, kWhite);
      if (i + 1 < count_) Print(ctx_, kRowSeparator);
    }
    Print(ctx_, kRowEnd);
  }

 private:
  double Read(const Field& f) const {
    const uint32_t at = record_ + f.offset;
    const int32_t raw = static_cast<int16_t>(guest::Read16(at));
    switch (f.form) {
      case Form::kRaw:
        return raw;
      case Form::kPlusOne:
        return raw + 1;
      case Form::kFloat:
        return guest::ReadF32(at);
      case Form::kScaled: {
        const maths::Real shown =
            maths::Real(ctx_, raw) * maths::Fld(ctx_, kScaleA) * maths::Fld(ctx_, kScaleB);
        const maths::Real half = maths::Fld(ctx_, maths::kHalf);
        const maths::Real rounded =
            shown > maths::Fld(ctx_, maths::kZero) ? shown + half : shown - half;
        return crt::TruncateToSigned(ctx_, rounded.value());
      }
    }
    return 0;
  }

  void Store(const Field& f, double v) const {
    const uint32_t at = record_ + f.offset;
    const int32_t i = static_cast<int32_t>(v);
    switch (f.form) {
      case Form::kRaw:
        guest::Write16(at, static_cast<uint16_t>(i));
        break;
      case Form::kPlusOne:
        guest::Write16(at, static_cast<uint16_t>(i - 1));
        break;
      case Form::kScaled:
        guest::Write16(at, static_cast<uint16_t>(i * 256 / 100));
        break;
      case Form::kFloat:
        guest::WriteF32(at, static_cast<float>(v));
        break;
    }
  }

  void StoreAll() const {
    for (int32_t i = 0; i < count_; ++i) Store(fields_[i], value_[i]);
  }

  void Step(int direction) {
    double& v = value_[selected_];
    if (fields_[selected_].form == Form::kFloat) {
      const maths::Real step = maths::Fld(ctx_, kFloatStep);
      const maths::Real now(ctx_, static_cast<float>(v));
      v = (direction < 0 ? now - step : now + step).f32();
    } else {
      v = static_cast<int32_t>(v) + direction;
    }
  }

  X86Context& ctx_;
  uint32_t record_;
  int32_t count_;
  std::array<Field, 5> fields_{};
  std::array<double, 5> start_{}, value_{};
  int32_t selected_ = 0;
};

Line Of(uint32_t format, std::vector<uint32_t> values) {
  return {format, std::move(values)};
}

// Pages 1 and 3 show two fields: the selected one highlighted, the other
// plain, each with its own format.
void TwoFieldRow(X86Context& ctx, const FieldPage& page, uint32_t second_plain,
                 uint32_t first_plain, uint32_t tail) {
  std::vector<uint32_t> a, b;
  page.Add(a, 0, false);
  page.Add(b, 1, false);
  if (page.selected() == 0) {
    Colour(ctx, kHighlight);
    Print(ctx, kValue, a);
    Colour(ctx, kWhite);
    Print(ctx, second_plain, b);
  } else {
    Colour(ctx, kWhite);
    Print(ctx, first_plain, a);
    Colour(ctx, kHighlight);
    Print(ctx, kValue, b);
    Colour(ctx, kWhite);
    Print(ctx, tail);
  }
}

struct RecordPage {
  uint32_t switch_bit;
  bool test560;
  uint32_t marked_title, title, fixed_line, collect, list;
  Form form;
  std::vector<uint32_t> offsets;
};
// Pages 5 and 6: three floats; 7 and 8: four 16-bit values; 9: two.
const RecordPage kPage5{kRecordPages, false,    0x142064,     0x14204C, 0x14202C,
                        0x1420A0,     0x14207C, Form::kFloat, {0, 4, 8}};
const RecordPage kPage6{kRecordPages, false,    0x142064,     0x14204C, 0x1420C4,
                        0x142100,     0x1420DC, Form::kFloat, {0, 4, 8}};
const RecordPage kPage7{kRecordPages, false,    0x142154,   0x14213C,    0x142124,
                        0x142190,     0x14216C, Form::kRaw, {0, 2, 4, 6}};
const RecordPage kPage8{kRecordPages, false,    0x142154,   0x14213C,    0x1421B4,
                        0x1421F0,     0x1421CC, Form::kRaw, {0, 2, 4, 6}};
const RecordPage kPage9{kValuePages, true,     0x142244,   0x14222C, 0x142214,
                        0x14227C,    0x14225C, Form::kRaw, {0, 2}};

// Pages 5 to 9: the values the command reads after its operand B, where the
// resolver's operand end points. Operand B itself (often the register that
// holds the character) is never shown or edited: stepping a value there
// would move the command's actor pointer.
void RunRecordPage(X86Context& ctx, Entry entry, const RecordPage& spec) {
  // The second entries find the page's arguments in its frame.
  const bool head = entry == Entry::kHead;
  const uint32_t environment = head ? guest::Arg(ctx, 0) : FrameArg(ctx, 0);
  const uint32_t bank = head ? guest::Arg(ctx, 1) : FrameArg(ctx, 1);
  const uint32_t instruction = head ? guest::Arg(ctx, 2) : FrameArg(ctx, 2);
  if (head && !PageOn(environment, spec.switch_bit, spec.test560)) return;
  uint32_t record = 0;
  {
    game::render_device::Locals out(ctx, 4);
    record = guest::Call(ctx, sub_000DBCC0, {environment, bank, out.at(), instruction});
  }
  std::vector<Field> fields;
  for (uint32_t o : spec.offsets) fields.push_back({spec.form, o});
  FieldPage page(ctx, record, fields);
  const uint32_t value_format = spec.form == Form::kFloat ? kFloatValue : kValue;
  const auto position = EnterPage(
      ctx, entry, record, [&] { return std::optional(Of(spec.collect, page.Values())); },
      [&] { return std::optional(Of(spec.list, page.Values())); });
  if (!position) return;
  page.Edit(*position, [&] {
    Print(ctx, Marked(*position) ? spec.marked_title : spec.title);
    page.Row(value_format, true);
    Print(ctx, spec.fixed_line);
    page.Row(value_format, false);
  });
}

void PageOne(X86Context& ctx, Entry entry, uint32_t environment, uint32_t instruction) {
  if (entry == Entry::kHead && !PageOn(environment, kValuePages, true)) return;
  FieldPage page(ctx, instruction, {{Form::kRaw, 4}, {Form::kScaled, 6}});
  const auto position = EnterPage(
      ctx, entry, instruction, [&] { return std::optional(Of(0x141C68, page.Values())); },
      [&] { return std::optional(Of(0x141C4C, page.Values())); });
  if (!position) return;
  page.Edit(*position, [&] {
    Print(ctx, Marked(*position) ? 0x141C30 : 0x141C14, page.Values(true));
    Print(ctx, 0x141C04);
    TwoFieldRow(ctx, page, 0x141BE8, 0x141BFC, 0x141BF4);
  });
}

}  // namespace
}  // namespace text_menu

using namespace text_menu;

// Page 1: the raw value +4 and the scaled value +6 of the instruction.
GUEST_FUNCTION(00041D60) {
  PageOne(ctx, Entry::kHead, guest::Arg(ctx, 0), guest::Arg(ctx, 2));
  guest::Return(ctx);
}
// Page 1 from its list insert on, in the page's frame.
GUEST_FUNCTION(00041E58) {
  PageOne(ctx, Entry::kTail, FrameArg(ctx, 0), FrameArg(ctx, 2));
  LeaveFrame(ctx);
}

// Page 2: the raw value +4 and the scaled values +6..+12.
GUEST_FUNCTION(000420E0) {
  const uint32_t environment = guest::Arg(ctx, 0), instruction = guest::Arg(ctx, 2);
  if (PageOn(environment, kValuePages, true)) {
    FieldPage page(ctx, instruction,
                   {{Form::kRaw, 4},
                    {Form::kScaled, 6},
                    {Form::kScaled, 8},
                    {Form::kScaled, 10},
                    {Form::kScaled, 12}});
    const auto position = OpenPage(
        ctx, instruction, [&] { return std::optional(Of(0x141D54, page.Values())); },
        [&] { return std::optional(Of(0x141D1C, page.Values())); });
    if (position) {
      constexpr uint32_t kSeparators[5] = {0x141C88, 0x141C90, 0x141C90, 0x141C90, 0x141BF4};
      page.Edit(*position, [&] {
        Print(ctx, Marked(*position) ? 0x141CE4 : 0x141CAC, page.Values(true));
        Print(ctx, 0x141C98);
        for (int32_t i = 0; i < page.count(); ++i) {
          Colour(ctx, i == page.selected() ? kHighlight : kWhite);
          std::vector<uint32_t> v;
          page.Add(v, i, false);
          Print(ctx, kValue, v);
          Colour(ctx, kWhite);
          Print(ctx, kSeparators[i]);
        }
      });
    }
  }
  guest::Return(ctx);
}

// Page 3: two inline values shown one up (+4 and +6), with a kind (+2)
// that picks the collect line and an extra line.
GUEST_FUNCTION(00042640) {
  const uint32_t environment = guest::Arg(ctx, 0), instruction = guest::Arg(ctx, 2);
  if (PageOn(environment, kValuePages, true)) {
    const int8_t kind = static_cast<int8_t>(guest::Read8(instruction + kKind));
    FieldPage page(ctx, instruction, {{Form::kPlusOne, 4}, {Form::kPlusOne, 6}});
    auto by_kind = [&](uint32_t kind0, uint32_t kind1) -> std::optional<Line> {
      if (kind == 0) return Of(kind0, page.Values());
      if (kind == 1) return Of(kind1, page.Values());
      return std::nullopt;
    };
    const auto position = OpenPage(
        ctx, instruction, [&] { return by_kind(0x141E28, 0x141E3C); },
        [&] { return by_kind(0x141DF4, 0x141E0C); });
    if (position) {
      page.Edit(*position, [&] {
        Print(ctx, Marked(*position) ? 0x141DDC : 0x141DC4, page.Values(true));
        if (kind == 0) Print(ctx, 0x141D9C);
        if (kind == 1) Print(ctx, 0x141DB0);
        TwoFieldRow(ctx, page, 0x141D8C, 0x141D98, kRowEnd);
      });
    }
  }
  guest::Return(ctx);
}

// Pages 5 to 9 on the record after operand B; the second entries of
// pages 5 to 8 run the rest of their page in its frame.
GUEST_FUNCTION(00042F60) {
  RunRecordPage(ctx, Entry::kHead, kPage5);
  guest::Return(ctx);
}
GUEST_FUNCTION(000431EA) {
  RunRecordPage(ctx, Entry::kTail, kPage5);
  LeaveFrame(ctx);
}
GUEST_FUNCTION(000432C0) {
  RunRecordPage(ctx, Entry::kHead, kPage6);
  guest::Return(ctx);
}
GUEST_FUNCTION(0004354A) {
  RunRecordPage(ctx, Entry::kTail, kPage6);
  LeaveFrame(ctx);
}
GUEST_FUNCTION(00043620) {
  RunRecordPage(ctx, Entry::kHead, kPage7);
  guest::Return(ctx);
}
GUEST_FUNCTION(00043737) {
  RunRecordPage(ctx, Entry::kTail, kPage7);
  LeaveFrame(ctx);
}
GUEST_FUNCTION(000439A0) {
  RunRecordPage(ctx, Entry::kHead, kPage8);
  guest::Return(ctx);
}
GUEST_FUNCTION(00043AB7) {
  RunRecordPage(ctx, Entry::kTail, kPage8);
  LeaveFrame(ctx);
}
GUEST_FUNCTION(00043D20) {
  RunRecordPage(ctx, Entry::kHead, kPage9);
  guest::Return(ctx);
}
