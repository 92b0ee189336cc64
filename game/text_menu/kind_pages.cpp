// The value pages whose lines depend on the instruction's kind byte (+2):
// page 4 edits two inline values, pages 10 and 11 only report, page 12
// reports four inline values. The kind picks a case body through tables of
// the game image; an entry that is none of the known bodies is someone
// else's code and is called through the indirect-call dispatch.
#include <array>
#include <cstring>

#include "game/render_device/locals.h"
#include "game/text_menu/pages.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace text_menu {
namespace {

constexpr uint32_t kValue = 0x141BF8, kRowEnd = 0x141D94;

// The byte is sign-extended, so 0x80 to 0xFF come out negative (0xFF gives -1) and KindCase turns
// them away before any table is read.
int8_t KindOf(uint32_t instruction) {
  return static_cast<int8_t>(guest::Read8(instruction + kKind));
}

// The case of `kind` in a table of `count` entries: its position among the
// known bodies; -1 when the kind selects none or the entry is foreign (then
// already called).
int KindCase(X86Context& ctx, const guest::JumpTable& table, int8_t kind, int count) {
  // The bound comes before the lookup, so `count` must match the number of entries in the table; a
  // kind outside 0..count-1 selects nothing and calls nothing.
  if (kind < 0 || kind >= count) return -1;
  const int c = table.Case(static_cast<uint32_t>(kind));
  // A foreign body runs here for its own effects. The caller then gets a negative case and adds no
  // line or drawing of its own.
  if (c == guest::JumpTable::kUnknown) table.Call(ctx, static_cast<uint32_t>(kind), {});
  return c;
}

// Keeps the bit pattern of a signed value for a print argument: -1 becomes 0xFFFFFFFF.
uint32_t Word(int32_t v) {
  return static_cast<uint32_t>(v);
}

// ---- Page 4 ----

constexpr uint32_t kPage4Collect[] = {0x42A46, 0x42A83, 0x42A90, 0x42A9D};
// The order of the addresses in these arrays fixes the case numbers used in the switches below, so
// an address may not be moved without moving its case.
constexpr uint32_t kPage4List[] = {0x42AEF, 0x42B30, 0x42B4E, 0x42B6C};
constexpr uint32_t kPage4Edit[] = {0x42CE8, 0x42E0D, 0x42E3F, 0x42E71};
// Each table holds one 4-byte entry per kind. Four kinds take 16 bytes, which is why the next
// table starts at 0x42F3C. A case is the place of the entry's address in the body list, not the
// kind itself.
constexpr guest::JumpTable kPage4CollectCases{"text page 4 collect", 0x42F2C, kPage4Collect};
constexpr guest::JumpTable kPage4ListCases{"text page 4 list", 0x42F3C, kPage4List};
constexpr guest::JumpTable kPage4EditCases{"text page 4 edit", 0x42F4C, kPage4Edit};

// Bodies 1..3 of page 4: one value, its own title and line.
struct SingleValue {
  uint32_t marked_title, title, line;
};
// Indexed by case - 1, as case 0 has its own layouts in Draw.
constexpr SingleValue kSingles[3] = {
    {0x141EE8, 0x141EC4, 0x141ED8}, {0x141EB0, 0x141E8C, 0x141EA0}, {0x141E78, 0x141E64, 0x141E54}};

// Keeps the pair as found at construction beside the pair being edited. The starting pair serves
// the restore key and also settles, for the life of the object, whether case 0 is laid out and
// edited as one number or two.
class PageFour {
 public:
  PageFour(X86Context& ctx, uint32_t instruction)
      : ctx_(ctx), instruction_(instruction), kind_(KindOf(instruction)) {
    // The 16-bit words are signed: 0xFFFF is loaded as -1.
    start_a_ = a_ = static_cast<int16_t>(guest::Read16(instruction + kInline));
    start_b_ = b_ = static_cast<int16_t>(guest::Read16(instruction + kInline + 2));
  }

  std::optional<Line> Collect() {
    switch (KindCase(ctx_, kPage4CollectCases, kind_, 4)) {
      case 0:
        // Case 0 reports an equal pair as a single number. RunPageFour asks for the lines before
        // Edit, so the values compared here are still the starting ones.
        if (a_ == b_) return Line{0x14201C, {Word(a_)}};
        return Line{0x142008, {Word(a_), Word(b_)}};
      case 1:
        return Line{0x141FF4, {Word(a_)}};
      case 2:
        return Line{0x141FE0, {Word(a_)}};
      case 3:
        return Line{0x141FCC, {Word(a_)}};
      default:
        return std::nullopt;
    }
  }

  std::optional<Line> List() {
    switch (KindCase(ctx_, kPage4ListCases, kind_, 4)) {
      case 0:
        if (a_ == b_) return Line{0x141FB8, {Word(a_)}};
        return Line{0x141FA0, {Word(a_), Word(b_)}};
      case 1:
        return Line{0x141F88, {Word(a_)}};
      case 2:
        return Line{0x141F74, {Word(a_)}};
      case 3:
        return Line{0x141F60, {Word(a_)}};
      default:
        return std::nullopt;
    }
  }

  void Edit(int32_t position) {
    position_ = position;
    EditLoop(
        ctx_, [&] { Input(); }, [&] { Draw(); });
  }

 private:
  void Store() const {
    guest::Write16(instruction_ + kInline, static_cast<uint16_t>(a_));
    // A pair that started equal moves as one: from 5 and 5, a step right makes a_ 6 and writes 6
    // to both words, although b_ itself stays 5. With unequal starts each word gets its own value.
    guest::Write16(instruction_ + kInline + 2,
                   static_cast<uint16_t>(start_a_ == start_b_ ? a_ : b_));
  }

  void Input() {
    const uint32_t pressed = guest::Read32(kPressed);
    // Restore wins over a step in the same pass. It writes the starting pair back before the mark
    // is cleared, and leaves the selection where it was.
    if ((pressed & kRestore) != 0) {
      a_ = start_a_;
      b_ = start_b_;
      Store();
      SetMark(position_, false);
    } else if (kind_ != 0 || start_a_ == start_b_ || (guest::Read32(kHeld) & kModifier) != 0) {
      const uint32_t repeat = guest::Read32(kRepeat);
      // Left wins when both directions are set, and neither gives 0.
      const int direction = (repeat & kLeft) != 0 ? -1 : (repeat & kRight) != 0 ? 1 : 0;
      // Without a step nothing is stored, so the instruction is not marked as changed merely
      // because the page is open.
      if (direction != 0) {
        (selected_ == 0 ? a_ : b_) += direction;
        Store();
        SetMark(position_, true);
      }
    } else if ((pressed & (kLeft | kRight)) != 0) {
      // With two values, left and right both just swap the selection between 0 and 1. This branch
      // is reached only for an unequal pair, so selected_ stays 0 elsewhere and steps go to a_.
      selected_ ^= 1;
    }
  }

  void One(uint32_t tail) const {
    Colour(ctx_, kHighlight);
    Print(ctx_, kValue, {Word(a_)});
    // White is set again before the tail, so that the highlight covers the value alone.
    Colour(ctx_, kWhite);
    Print(ctx_, tail);
  }

  void Draw() const {
    // Read anew on each draw, so the title follows the mark that Input sets or clears.
    const bool marked = Marked(position_);
    const int c = KindCase(ctx_, kPage4EditCases, kind_, 4);
    // Tests the starting values, not the current ones, to keep the layout steady: a pair of 3 and
    // 4 whose first value is stepped to 4 still shows two numbers.
    if (c == 0 && start_a_ == start_b_) {
      Print(ctx_, marked ? 0x141F50 : 0x141F34, {Word(a_)});
      Print(ctx_, 0x141F44);
      One(kRowEnd);
    } else if (c == 0) {
      Print(ctx_, marked ? 0x141F20 : 0x141F0C, {Word(a_), Word(b_)});
      Print(ctx_, 0x141EFC);
      // The unselected value has a different format on each side, and only the second branch
      // prints the row end separately.
      if (selected_ == 0) {
        Colour(ctx_, kHighlight);
        Print(ctx_, kValue, {Word(a_)});
        Colour(ctx_, kWhite);
        Print(ctx_, 0x141D8C, {Word(b_)});
      } else {
        Colour(ctx_, kWhite);
        Print(ctx_, 0x141D98, {Word(a_)});
        Colour(ctx_, kHighlight);
        Print(ctx_, kValue, {Word(b_)});
        Colour(ctx_, kWhite);
        Print(ctx_, kRowEnd);
      }
    } else if (c > 0) {
      // Case 1 takes kSingles[0] and case 3 takes kSingles[2]; negative cases fall through and
      // draw nothing.
      const SingleValue& s = kSingles[c - 1];
      Print(ctx_, marked ? s.marked_title : s.title, {Word(a_)});
      Print(ctx_, s.line);
      One(kRowEnd);
    }
  }

  X86Context& ctx_;
  uint32_t instruction_;
  int8_t kind_;
  int32_t start_a_, start_b_, a_, b_;
  // selected_ is 0 for a_ and 1 for b_. Edit sets position_ before the loop starts, since both
  // Input and Draw use it to reach the mark.
  int32_t selected_ = 0, position_ = 0;
};

// ---- Page 10 ----

constexpr uint32_t kPage10Collect[] = {0x44129, 0x44187, 0x441E5, 0x44243,
                                       0x442A1, 0x442AD, 0x442B9};
constexpr uint32_t kPage10List[] = {0x44313, 0x44333, 0x44353, 0x44373, 0x44393, 0x443AE, 0x443C9};
// Seven entries of 4 bytes, 28 in all, lead from 0x443F8 to the list table at 0x44414.
constexpr guest::JumpTable kPage10CollectCases{"text page 10 collect", 0x443F8, kPage10Collect};
constexpr guest::JumpTable kPage10ListCases{"text page 10 list", 0x44414, kPage10List};
constexpr uint32_t kStandingLabel = 0x1423B0, kOtherLabel = 0x141610, kLabelBytes = 6;
// Collect formats by case: (sub-state 0, other).
constexpr std::array<std::pair<uint32_t, uint32_t>, 4> kLabelled = {
    {{0x142390, 0x1423A0}, {0x142370, 0x142380}, {0x142350, 0x142360}, {0x142330, 0x142340}}};
// Formats for cases 4 to 6, indexed by case - 4, while kPage10ListFormats is indexed by the whole
// case.
constexpr uint32_t kPage10Plain[3] = {0x142324, 0x142314, 0x142304};
constexpr uint32_t kPage10ListFormats[7] = {0x1422F4, 0x1422E4, 0x1422D4, 0x1422C4,
                                            0x1422B8, 0x1422A8, 0x142298};

// A record with no opponent counts as in sub-state 0.
bool SubStateZero(uint32_t actor) {
  // The null test must come first, as it keeps the read from address 0 plus the offset. Only the
  // low four bits count: 0x20 is sub-state 0, 0x21 is not.
  return actor == 0 || (guest::Read8(actor + kActorSubState) & 0x0F) == 0;
}

// ---- Page 11 ----

constexpr uint32_t kPage11Collect[] = {0x444B6, 0x444E1, 0x4450B, 0x44536, 0x44561, 0x4458C,
                                       0x445B6, 0x445E0, 0x4460B, 0x44635, 0x44660, 0x4466E};
constexpr uint32_t kPage11List[] = {0x446C1, 0x446DF, 0x446FC, 0x4471A, 0x44738, 0x44756,
                                    0x44773, 0x44790, 0x447AE, 0x447CB, 0x447E9, 0x44808};
constexpr guest::JumpTable kPage11CollectCases{"text page 11 collect", 0x4483C, kPage11Collect};
constexpr guest::JumpTable kPage11ListCases{"text page 11 list", 0x4486C, kPage11List};
// Says which of the two inline values a line passes to its format.
enum Values { kNone, kA, kB, kAB };
struct Page11Line {
  uint32_t collect, list;
  Values values;
};
// Rows stand in the order of the bodies in kPage11Collect and kPage11List, because the case found
// in either table indexes this one array.
constexpr Page11Line kPage11Lines[12] = {
    {0x142568, 0x142490, kA},    {0x142558, 0x142480, kNone}, {0x142544, 0x14246C, kA},
    {0x142534, 0x14245C, kA},    {0x142520, 0x142444, kB},    {0x142510, 0x142434, kNone},
    {0x142500, 0x142424, kNone}, {0x1424EC, 0x142410, kA},    {0x1424DC, 0x1423FC, kNone},
    {0x1424C8, 0x1423E8, kA},    {0x1424B4, 0x1423D0, kAB},   {0x1424A0, 0x1423B8, kAB}};

void RunPageFour(X86Context& ctx, Entry entry, uint32_t environment, uint32_t instruction) {
  // Only the head entry tests the page switch; the tail entry resumes a page already under way.
  if (entry == Entry::kHead && !PageOn(environment, kValuePages, true)) return;
  PageFour page(ctx, instruction);
  const auto position = EnterPage(
      ctx, entry, instruction, [&] { return page.Collect(); }, [&] { return page.List(); });
  // Without a position there is nothing to edit, and the page ends here.
  if (position) page.Edit(*position);
}

}  // namespace
}  // namespace text_menu

using namespace text_menu;

// Page 4: two inline values (+4, +6) edited by kind.
GUEST_FUNCTION(000429C0) {
  RunPageFour(ctx, Entry::kHead, guest::Arg(ctx, 0), guest::Arg(ctx, 2));
  guest::Return(ctx);
}
// Page 4 from its edit loop on, in the page's frame.
GUEST_FUNCTION(00042BA7) {
  RunPageFour(ctx, Entry::kTail, FrameArg(ctx, 0), FrameArg(ctx, 2));
  // The page's frame is still in place on this entry, so it ends with LeaveFrame where the head
  // entry uses a plain Return.
  LeaveFrame(ctx);
}

// Page 10: labels the state of the character and of its opponent.
GUEST_FUNCTION(00044040) {
  const uint32_t environment = guest::Arg(ctx, 0), instruction = guest::Arg(ctx, 2);
  if (PageOn(environment, kValuePages, true)) {
    const uint32_t actor = Actor(environment);
    const int8_t kind = KindOf(instruction);
    // Two 8-byte slots, each taking a 6-byte label. The lines carry guest addresses into this
    // block, not text, so it has to outlive the OpenPage call.
    game::render_device::Locals labels(ctx, 16);
    const uint32_t own = labels.at(0), other = labels.at(8);
    const uint32_t opponent = guest::Read32(actor + kActorOpponent);
    const bool own_zero = SubStateZero(actor), other_zero = SubStateZero(opponent);
    std::memcpy(guest::Host(own), guest::Host(own_zero ? kStandingLabel : kOtherLabel),
                kLabelBytes);
    std::memcpy(guest::Host(other), guest::Host(other_zero ? kStandingLabel : kOtherLabel),
                kLabelBytes);
    // Cases 0 and 1 speak of the character, 2 and 3 of the opponent.
    auto label_of = [&](int c) { return c < 2 ? own : other; };
    const auto position = OpenPage(
        ctx, instruction,
        [&]() -> std::optional<Line> {
          const int c = KindCase(ctx, kPage10CollectCases, kind, 7);
          if (c < 0) return std::nullopt;
          if (c >= 4) return Line{kPage10Plain[c - 4], {}};
          const bool zero = c < 2 ? own_zero : other_zero;
          // Format and label follow the same flag. In case 2 with no opponent, other_zero is true,
          // so format 0x142350 goes with the label copied from kStandingLabel.
          return Line{zero ? kLabelled[c].first : kLabelled[c].second, {label_of(c)}};
        },
        [&]() -> std::optional<Line> {
          const int c = KindCase(ctx, kPage10ListCases, kind, 7);
          if (c < 0) return std::nullopt;
          if (c >= 4) return Line{kPage10ListFormats[c], {}};
          // The list has one format per case, so here the state shows through the label alone.
          return Line{kPage10ListFormats[c], {label_of(c)}};
        });
    (void)position;  // the interactive path only puts the key on the list
  }
  guest::Return(ctx);
}

// Page 11: reports the inline values +4 and +6 by kind.
GUEST_FUNCTION(00044430) {
  const uint32_t environment = guest::Arg(ctx, 0), instruction = guest::Arg(ctx, 2);
  if (PageOn(environment, kValuePages, true)) {
    const int8_t kind = KindOf(instruction);
    const int32_t a = static_cast<int16_t>(guest::Read16(instruction + kInline));
    const int32_t b = static_cast<int16_t>(guest::Read16(instruction + kInline + 2));
    // Serves both tables; `collect` must agree with the table passed, as it picks the format
    // column.
    auto line = [&](const guest::JumpTable& table, bool collect) -> std::optional<Line> {
      const int c = KindCase(ctx, table, kind, 12);
      if (c < 0) return std::nullopt;
      const Page11Line& l = kPage11Lines[c];
      Line out{collect ? l.collect : l.list, {}};
      // The value at +4 goes in before the one at +6, so a kAB line passes them in that order;
      // case 4 is kB and passes only the second.
      if (l.values == kA || l.values == kAB) out.values.push_back(Word(a));
      if (l.values == kB || l.values == kAB) out.values.push_back(Word(b));
      return out;
    };
    OpenPage(
        ctx, instruction, [&] { return line(kPage11CollectCases, true); },
        [&] { return line(kPage11ListCases, false); });
  }
  guest::Return(ctx);
}

// Page 12: reports the four inline values +4..+10.
GUEST_FUNCTION(000448A0) {
  const uint32_t environment = guest::Arg(ctx, 0), instruction = guest::Arg(ctx, 2);
  if (PageOn(environment, kValuePages, true)) {
    std::vector<uint32_t> values;
    // Steps of two bytes: i = 3 reads the word at +10. Both lines are built from this one reading,
    // so they report the same numbers.
    for (uint32_t i = 0; i < 4; ++i)
      values.push_back(Word(static_cast<int16_t>(guest::Read16(instruction + kInline + 2 * i))));
    OpenPage(
        ctx, instruction,
        [&] {
          return std::optional(Line{0x14258C, values});
        },
        [&] {
          return std::optional(Line{0x142574, values});
        });
  }
  guest::Return(ctx);
}
