// EffectBanks: the loader that prepares a bank's blocks in place (offsets to
// guest addresses, console texture and palette headers registered) and enters
// them into the six bank tables, and the lookups the emitters and particles
// use.
#include <array>

#include "game/debug/debug_print.h"
#include "game/effects/emitter_template.h"
#include "game/resources/texture_group.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"

using namespace game::effects;

namespace {

// The first template index of each bank's ranged block. The tables only keep
// a biased base, so an index below the first would read the block's header
// as a template; the lookup refuses those.
std::array<uint32_t, kBankCount> s_first_index{};

// The tables are arrays of one word a bank, and the bank is not checked here; callers test it
// first.
uint32_t Entry(uint32_t table, uint32_t bank) {
  return guest::Read32(table + 4 * bank);
}

bool Ranged(uint32_t format) {
  return format >= kFormatRangedFirst && format <= kFormatRangedLast;
}

// Turns an offset into a guest address in place: 0x40 in a block at 0x200000 becomes 0x200040. It
// must run once a word, as a second pass would add the base again.
void AddBase(uint32_t word, uint32_t base) {
  guest::Write32(word, guest::Read32(word) + base);
}

// Zero means no entry and must stay zero, or the lookups would hand out the block's own header.
void AddBaseUnlessEmpty(uint32_t word, uint32_t base) {
  if (guest::Read32(word) != 0) AddBase(word, base);
}

// Follows the word as an address, so it needs the base added already. Marking a template twice
// gives the same flags, so entries may share one.
void MarkTemplate(uint32_t pointer_word) {
  const uint32_t t = guest::Read32(pointer_word);
  if (t == 0) return;
  const uint32_t flags = guest::Read32(t + templ::kFlags);
  guest::Write32(t + templ::kFlags, (flags & templ::kLoadedKeyMask) | templ::kLoadedKey);
}

// The plain layout has its count at +4 and offsets from +8, each taken as present. The ranged
// layout has the first index at +4, the number at +8 and offsets from +12, where zero marks a gap.
// A block of another format is left untouched.
void PrepareTemplates(uint32_t block) {
  const uint16_t format = guest::Read16(block);
  if (format == kFormatPlain) {
    const uint32_t n = guest::Read32(block + 4);
    for (uint32_t i = 0; i < n; ++i) AddBase(block + 8 + 4 * i, block);
    for (uint32_t i = 0; i < n; ++i) MarkTemplate(block + 8 + 4 * i);
  } else if (Ranged(format)) {
    const uint32_t number = guest::Read32(block + 8);
    for (uint32_t j = 0; j < number; ++j) AddBaseUnlessEmpty(block + 12 + 4 * j, block);
    for (uint32_t j = 0; j < number; ++j) MarkTemplate(block + 12 + 4 * j);
  }
}

void PrepareTextureSets(X86Context& ctx, uint32_t block) {
  const uint32_t count = guest::Read32(block);
  for (uint32_t s = 0; s < count; ++s) AddBaseUnlessEmpty(block + 4 + 4 * s, block);
  for (uint32_t s = 0; s < count; ++s) {
    const uint32_t set = guest::Read32(block + 4 + 4 * s);
    if (set != 0) game::resources::RegisterTextureSet(ctx, set);
  }
}

// Word 0 is the count, so set words start at k = 1. The offsets inside a record are also relative
// to the frames block, not to the record. Two set words must not name one record, or its inner
// offsets would get the base twice.
void PrepareFrames(uint32_t frames, uint32_t sets) {
  for (uint32_t k = 1; k <= sets; ++k) {
    const uint32_t word = frames + 4 * k;
    if (guest::Read32(word) == 0) continue;
    AddBase(word, frames);
    const uint32_t record = guest::Read32(word);
    const uint32_t c = guest::Read32(record);
    for (uint32_t f = 0; f < c; ++f) AddBaseUnlessEmpty(record + 4 + 4 * f, frames);
  }
}

void LoadMessage(X86Context& ctx, uint32_t line, uint32_t text) {
  guest::Call(ctx, sub_00033A00, {kLoadMessageFormat, line, text});
}

}  // namespace

namespace game::effects {

uint32_t TemplateAt(uint32_t bank, uint32_t index) {
  if (bank >= kBankCount) return 0;
  // The comparisons are signed, so a negative index is refused here rather than read as a huge
  // one.
  if (static_cast<int32_t>(index) < static_cast<int32_t>(s_first_index[bank])) return 0;
  if (static_cast<int32_t>(index) >= static_cast<int32_t>(Entry(kBankTemplateCount, bank)))
    return 0;
  return guest::Read32(Entry(kBankTemplates, bank) + 4 * index);
}

// Unsigned here: a negative set number becomes a large one and fails the count test.
uint32_t TextureSetAt(uint32_t bank, uint32_t set) {
  if (bank >= kBankCount || set >= Entry(kBankTextureSetCount, bank)) return 0;
  return guest::Read32(Entry(kBankTextureSets, bank) + 4 * set);
}

uint16_t TextureSetMarker(uint32_t bank, uint32_t set) {
  const uint32_t s = TextureSetAt(bank, set);
  return s != 0 ? guest::Read16(s + kTextureSetMarker) : 0;
}

// The first indices live outside guest memory, so they are cleared together with the guest tables
// to keep the two in step.
void ClearBankTables() {
  for (uint32_t table : kBankTables) guest::Fill(table, 0, 4 * kBankCount);
  s_first_index.fill(0);
}

}  // namespace game::effects

GUEST_FUNCTION(0002B800) {
  const uint32_t bank = guest::Arg(ctx, 0), templates = guest::Arg(ctx, 1),
                 sets = guest::Arg(ctx, 2), remap = guest::Arg(ctx, 3), frames = guest::Arg(ctx, 4);
  // A bank out of range is refused before the blocks are prepared, which leaves their offsets
  // unchanged.
  if (bank < kBankCount) {
    guest::Call(ctx, sub_0002B670, {templates, sets, frames});
    guest::Call(ctx, sub_0002B1B0, {bank, templates, sets, remap, frames});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B670) {
  const uint32_t templates = guest::Arg(ctx, 0), sets = guest::Arg(ctx, 1),
                 frames = guest::Arg(ctx, 2);
  PrepareTemplates(templates);
  PrepareTextureSets(ctx, sets);
  // The number of set words comes from the texture block's count, not from the count in the frames
  // block.
  if (frames != 0) PrepareFrames(frames, guest::Read32(sets));
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B1B0) {
  const uint32_t bank = guest::Arg(ctx, 0), templates = guest::Arg(ctx, 1),
                 sets = guest::Arg(ctx, 2), remap = guest::Arg(ctx, 3), frames = guest::Arg(ctx, 4);
  if (bank >= kBankCount) return guest::Return(ctx);
  const uint32_t slot = 4 * bank;
  // A mismatch is only reported; the bank is still entered.
  if (frames != 0 && guest::Read32(frames) != guest::Read32(sets))
    LoadMessage(ctx, 86, kFrameCountText);
  guest::Write32(kBankTemplateRemap + slot, remap);
  guest::Write32(kBankTextureSetCount + slot, guest::Read32(sets));
  // Stored past the count word, so set s is found at 4 × s.
  guest::Write32(kBankTextureSets + slot, sets + 4);
  guest::Write32(kBankFrameTables + slot, frames != 0 ? frames + 4 : 0);
  const uint16_t format = guest::Read16(templates);
  if (format == kFormatPlain) {
    guest::Write32(kBankTemplateCount + slot, guest::Read32(templates + 4));
    guest::Write32(kBankTemplates + slot, templates + 8);
    s_first_index[bank] = 0;
  } else if (Ranged(format)) {
    const uint32_t first = guest::Read32(templates + 4);
    // The count is the end of the index range, not the number of templates. With first 100 and
    // number 20 it is 120, and the base below is templates + 12 − 400, so index 100 reads the word
    // at templates + 12 and 119 is the last one accepted.
    guest::Write32(kBankTemplateCount + slot, first + guest::Read32(templates + 8));
    guest::Write32(kBankTemplates + slot, templates + 12 - 4 * first);
    s_first_index[bank] = first;
  } else {
    // An unknown format leaves the bank's template count, base and first index as they were, while
    // the entries above are already replaced.
    LoadMessage(ctx, 116, kFormatText);
  }
  guest::Return(ctx);
}
