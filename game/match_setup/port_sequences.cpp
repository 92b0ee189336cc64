// The ports' stage sequences: a shuffle over the game image's code arrays,
// the five builders of the set-up modes (the PortRecord in edi, one unread
// stack argument) and the group codes of the current entry.
//
// The shuffles work on the image's arrays in place, so a second build starts
// from the order the first one left, as the game does.
#include "game/match_setup/stage_sequences.h"

using namespace match_setup;

namespace {

struct Pair {
  int16_t first, second;
};

// How a builder fills its list.
struct Builder {
  int32_t length;
  uint32_t first_codes, first_count, second_codes, second_count;
  bool closing;                // the last two entries take fixed pairs
  Pair before_last, last;      // the closing pairs
  uint32_t first_period;       // 0: element i, else element i mod period
  uint32_t levels;             // a level row address, kOptionRow or kNoLevels
  uint32_t before_last_flags;  // ORed into entry n - 2
  uint32_t last_flags;         // ORed into entry n - 1
  bool spare;                  // element 11 of the second array is held back
};

// The level row the options choose, and no levels at all.
constexpr uint32_t kOptionRow = 1, kNoLevels = 0;

uint32_t LevelRow() {
  const int32_t row = Half(codes::kLevelOption);
  return codes::kLevelRows + codes::kLevelRowBytes * static_cast<uint32_t>(row);
}

void Shuffle(X86Context& ctx, uint32_t array, uint32_t count) {
  guest::Call(ctx, sub_0005C720, {array, count});
}

int16_t Element(uint32_t array, uint32_t i) {
  return Half(array + 2 * i);
}

void OrFlags(uint32_t entry_address, uint32_t bits) {
  guest::Write32(entry_address, guest::Read32(entry_address) | bits);
}

void Build(X86Context& ctx, const Builder& b) {
  const uint32_t record = ctx.edi;
  const int32_t n = Word(kSelectionModulus) == 0 ? 2 : b.length;
  SetWord(kSelectionModulus, n);
  Shuffle(ctx, b.first_codes, b.first_count);
  Shuffle(ctx, b.second_codes, b.second_count);
  const uint32_t levels = b.levels == kOptionRow ? LevelRow() : b.levels;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t e = SequenceEntry(record, i);
    const uint32_t u = static_cast<uint32_t>(i);
    Pair pair{};
    if (b.closing && i == n - 1) {
      pair = b.last;
    } else if (b.closing && i == n - 2) {
      pair = b.before_last;
    } else {
      const uint32_t k = b.first_period != 0 ? u % b.first_period : u;
      pair = {Element(b.first_codes, k), Element(b.second_codes, u)};
    }
    SetHalf(e + entry::kFirstCode, pair.first);
    SetHalf(e + entry::kSecondCode, pair.second);
    if (levels != kNoLevels) SetHalf(e + entry::kLevel, 16 * Element(levels, u));
  }
  OrFlags(SequenceEntry(record, 0), entry::kFirst);
  if (b.before_last_flags != 0) OrFlags(SequenceEntry(record, n - 2), b.before_last_flags);
  OrFlags(SequenceEntry(record, n - 1), b.last_flags);
  if (b.spare) SetWord(record + kSpareCode, Element(codes::kSecondA, codes::kSpareIndex));
}

// The five builders' lists.
constexpr Builder kStoryList{.length = 8,
                             .first_codes = codes::kFirstA,
                             .first_count = codes::kFirstACount,
                             .second_codes = codes::kSecondA,
                             .second_count = codes::kSecondACount,
                             .closing = true,
                             .before_last = {8, 7},
                             .last = {9, 4},
                             .levels = kOptionRow,
                             .before_last_flags = entry::kClosing,
                             .last_flags = entry::kLastMarks,
                             .spare = true};
constexpr Builder kLongList{.length = 16,
                            .first_codes = codes::kFirstB,
                            .first_count = codes::kFirstBCount,
                            .second_codes = codes::kSecondB,
                            .second_count = codes::kSecondBCount,
                            .closing = true,
                            .before_last = {9, 4},
                            .last = {10, 15},
                            .first_period = 7,
                            .levels = kNoLevels,
                            .last_flags = entry::kClosing};
constexpr Builder kTenList{.length = 10,
                           .first_codes = codes::kFirstB,
                           .first_count = codes::kFirstBCount,
                           .second_codes = codes::kSecondB,
                           .second_count = codes::kSecondBCount,
                           .closing = true,
                           .before_last = {9, 4},
                           .last = {10, 15},
                           .levels = codes::kLevelRow,
                           .before_last_flags = entry::kClosing,
                           .last_flags = entry::kLastMarks};
constexpr Builder kGroupList{.length = 9,
                             .first_codes = codes::kFirstA,
                             .first_count = codes::kFirstACount,
                             .second_codes = codes::kSecondB,
                             .second_count = codes::kSecondBCount,
                             .closing = true,
                             .before_last = {8, 7},
                             .last = {10, 4},
                             .levels = kOptionRow,
                             .last_flags = entry::kLastMarks};
constexpr Builder kShortList{.length = 6,
                             .first_codes = codes::kFirstA,
                             .first_count = codes::kFirstACount,
                             .second_codes = codes::kSecondA,
                             .second_count = codes::kSecondACount,
                             .levels = kOptionRow,
                             .last_flags = entry::kLastMarks,
                             .spare = true};

void CopyGroup(uint32_t array) {
  const int32_t g = Word(kGroupSize);
  for (int32_t k = 0; k < g; ++k)
    SetWord(kGroupCodes + 4 * static_cast<uint32_t>(k), Element(array, static_cast<uint32_t>(k)));
}

}  // namespace

// (array, count): Fisher-Yates over i16 elements, one LcgRandom draw per step.
GUEST_FUNCTION(0005C720) {
  const uint32_t array = guest::Arg(ctx, 0);
  const int32_t m = static_cast<int32_t>(guest::Arg(ctx, 1));
  for (int32_t i = 0; i < m - 1; ++i) {
    const uint32_t r = guest::Call(ctx, sub_0001D8D0);
    const int32_t j = i + static_cast<int32_t>((r >> 8) % static_cast<uint32_t>(m - i));
    const uint32_t a = array + 2 * static_cast<uint32_t>(i),
                   b = array + 2 * static_cast<uint32_t>(j);
    const uint16_t t = guest::Read16(a);
    guest::Write16(a, guest::Read16(b));
    guest::Write16(b, t);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0005CFA0) {
  Build(ctx, kStoryList);
  guest::Return(ctx);
}

GUEST_FUNCTION(0005D0A0) {
  Build(ctx, kLongList);
  guest::Return(ctx);
}

GUEST_FUNCTION(0005D170) {
  Build(ctx, kTenList);
  guest::Return(ctx);
}

GUEST_FUNCTION(0005D310) {
  Build(ctx, kGroupList);
  guest::Call(ctx, sub_0005D260, {}, {.ecx = ctx.edi});
  guest::Return(ctx);
}

GUEST_FUNCTION(0005D3F0) {
  Build(ctx, kShortList);
  CopyGroup(codes::kSecondA);
  guest::Return(ctx);
}

// ecx = record: the group codes for the entry at the record's progress
// index (not reduced by the sequence length).
GUEST_FUNCTION(0005D260) {
  const uint32_t record = ctx.ecx;
  const uint32_t e = SequenceEntry(record, Half(record + port::kSelection));
  if ((guest::Read32(e + entry::kFlags) & entry::kFinal) != 0) {
    constexpr int32_t kThree[] = {16, 4, 15}, kFive[] = {6, 12, 16, 4, 15};
    const bool three = Word(kGroupSize) == 3;
    const int32_t* list = three ? kThree : kFive;
    const uint32_t count = three ? 3 : 5;
    for (uint32_t k = 0; k < count; ++k) SetWord(kGroupCodes + 4 * k, list[k]);
  } else {
    Shuffle(ctx, codes::kGroup, codes::kGroupCount);
    CopyGroup(codes::kGroup);
  }
  guest::Return(ctx);
}
