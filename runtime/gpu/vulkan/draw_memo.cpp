/*
 * Decides how much of the previous draw's work the next draw can reuse. The constructor picks the
 * byte spans of State that count, Keep copies those bytes with the headers, layout and results,
 * and Compare holds a new draw against them. KeepTextures refreshes only the texture side after a
 * draw that differed in nothing else. Keep and Compare walk the spans in the same order, which is
 * what lines the packed copy up with the live state. Nothing counts as remembered until Keep has
 * succeeded.
 */
#include "runtime/gpu/vulkan/draw_memo.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/recorder/state_ranges.h"

namespace gpu::vulkan {
namespace {

constexpr uint32_t kHeaderBytes = 20;

// Offsetof through the members' addresses: State holds shared pointers, so
// it is not standard-layout and offsetof is not guaranteed for it.
template <class M>
uint32_t At(M State::*member) {
  static const State s_probe{};
  return static_cast<uint32_t>(reinterpret_cast<const char*>(&(s_probe.*member)) -
                               reinterpret_cast<const char*>(&s_probe));
}

struct Range {
  uint32_t begin, end;
};

// The ranges a renderer reads, less `cut`.
std::vector<Range> Without(std::vector<Range> ranges, Range cut) {
  std::vector<Range> out;
  for (const Range& r : ranges) {
    if (cut.end <= r.begin || cut.begin >= r.end) {
      out.push_back(r);
      continue;
    }
    if (r.begin < cut.begin) out.push_back({r.begin, cut.begin});
    if (cut.end < r.end) out.push_back({cut.end, r.end});
  }
  return out;
}

const uint8_t* Bytes(const State& state) {
  return reinterpret_cast<const uint8_t*>(&state);
}

// The 20 header bytes of `resource`, or false when they lie outside guest
// memory. No resource reads as zeros.
bool ReadHeader(uint32_t resource, std::array<uint8_t, kHeaderBytes>& out) {
  if (resource == 0) {
    out.fill(0);
    return true;
  }
  if (!guest::Fits(resource, kHeaderBytes)) return false;
  std::memcpy(out.data(), guest::Host(resource), kHeaderBytes);
  return true;
}

// A header that no longer fits in guest memory counts as changed, so the caller works the draw out
// again instead of reading out of bounds.
bool SameHeader(uint32_t resource, const std::array<uint8_t, kHeaderBytes>& kept) {
  if (resource == 0) return true;  // the resource word itself is compared elsewhere
  return guest::Fits(resource, kHeaderBytes) &&
         std::memcmp(guest::Host(resource), kept.data(), kHeaderBytes) == 0;
}

}  // namespace

DrawLayout LayoutOf(const Assembled& a, bool widescreen) {
  DrawLayout l;
  std::memset(&l, 0, sizeof l);
  l.conversions = a.conversions;
  // Only registers in the mask are copied. Leftover elements of unfed registers would otherwise
  // make equal layouts look different.
  for (unsigned r = 0; r < 16; ++r)
    if (a.input_mask & (1u << r)) l.elements[r] = a.elements[r];
  for (uint32_t s = 0; s < std::min<uint32_t>(a.stream_count, 16); ++s)
    l.strides[s] = a.streams[s].stride;
  l.input_mask = a.input_mask;
  l.topology = a.topology;
  l.strip = a.strip;
  l.pretransformed = a.pretransformed;
  l.stream_count = static_cast<uint8_t>(a.stream_count);
  l.widescreen = widescreen;
  return l;
}

DrawMemo::DrawMemo() {
  std::vector<Range> ranges;
  for (const recorder::StateRange& r : recorder::StateRanges())
    ranges.push_back({static_cast<uint32_t>(r.offset), static_cast<uint32_t>(r.offset + r.length)});
  // This cut runs from the first constant to the end of the epoch and takes in whatever State
  // declares between them. A member added there would silently drop out of the comparison, and the
  // same goes for the next cut, which stops just before vs_handle.
  const uint32_t constants = At(&State::constants);
  ranges = Without(ranges, {constants, At(&State::constants_epoch) + uint32_t{sizeof(uint64_t)}});
  ranges = Without(ranges, {At(&State::index_buffer), At(&State::vs_handle)});
  // The two surfaces are added after the cuts, so neither cut can shorten them.
  ranges.push_back(
      {At(&State::render_target), At(&State::render_target) + uint32_t{sizeof(Surface)}});
  ranges.push_back(
      {At(&State::depth_surface), At(&State::depth_surface) + uint32_t{sizeof(Surface)}});
  uint32_t total = 0;
  for (const Range& r : ranges) {
    spans_.push_back({r.begin, r.end - r.begin});
    total += r.end - r.begin;
  }
  // The copy is sized once, and Keep and Compare walk it without bounds checks, so spans_ must not
  // change after this.
  bytes_.resize(total);
}

// LayoutOf(a, widescreen) == layout_, without building it: the registers
// fed and the streams used are few.
bool DrawMemo::SameLayout(const Assembled& a, bool widescreen) const {
  const DrawLayout& l = layout_;
  if (a.input_mask != l.input_mask || a.conversions != l.conversions || a.topology != l.topology ||
      a.strip != l.strip || a.pretransformed != l.pretransformed ||
      a.stream_count != l.stream_count || widescreen != (l.widescreen != 0))
    return false;
  // Clearing the lowest set bit visits just the fed registers: a mask of 0b1010 gives 1, then 3.
  // The masks are already known to match, so one walk covers both sides.
  for (uint32_t mask = a.input_mask; mask != 0; mask &= mask - 1) {
    const HostElement& e = a.elements[std::countr_zero(mask)];
    const HostElement& k = l.elements[std::countr_zero(mask)];
    if (e.format != k.format || e.stream != k.stream || e.offset != k.offset) return false;
  }
  for (uint32_t s = 0; s < a.stream_count; ++s)
    if (a.streams[s].stride != l.strides[s]) return false;
  return true;
}

// Tests run from the widest consequence to the narrowest. Textures are looked at only once
// everything else has matched, so kTexturesOnly also promises that the rest of the plan still
// holds.
StateChange DrawMemo::Compare(const State& state, const Assembled& assembled,
                              bool widescreen) const {
  if (!valid_ || state.vs.get() != vs_ || state.ps.get() != ps_ ||
      !SameLayout(assembled, widescreen))
    return StateChange::kMore;
  // A contents number of zero proves nothing and forces the byte comparison, as does a different
  // State object with the same number.
  const bool same_contents = state.contents != 0 && state.contents == contents_ && &state == state_;
  if (!same_contents) {
    const uint8_t* now = Bytes(state);
    const uint8_t* kept = bytes_.data();
    for (const Span& s : spans_) {
      if (std::memcmp(now + s.offset, kept, s.length) != 0) return StateChange::kMore;
      kept += s.length;
    }
  }
  // Headers live in guest memory, outside State, so they are checked even when the contents number
  // matches.
  if (!SameHeader(state.render_target.resource, headers_[4]) ||
      !SameHeader(state.depth_surface.resource, headers_[5]))
    return StateChange::kMore;
  if (!same_contents && (state.textures != stage_textures_ || state.palettes != stage_palettes_))
    return StateChange::kTexturesOnly;
  for (unsigned s = 0; s < kStages; ++s)
    if (!SameHeader(state.textures[s], headers_[s])) return StateChange::kTexturesOnly;
  return StateChange::kNone;
}

// A failure can leave some headers already overwritten, which is why both callers drop valid_ when
// this returns false. Taking the contents number here lets the next draw from an unchanged state
// skip the byte comparison.
bool DrawMemo::TakeHeaders(const State& state) {
  for (unsigned s = 0; s < kStages; ++s)
    if (!ReadHeader(state.textures[s], headers_[s])) return false;
  stage_textures_ = state.textures;
  stage_palettes_ = state.palettes;
  state_ = &state;
  contents_ = state.contents;
  return true;
}

bool DrawMemo::Keep(const State& state, const DrawLayout& layout, const DrawPlan& plan,
                    const std::array<TexInfo, 4>& tex,
                    const std::array<std::array<float, 2>, 4>& sizes) {
  // Cleared first, so that an early return cannot leave old results paired with new headers.
  valid_ = false;
  if (!TakeHeaders(state) || !ReadHeader(state.render_target.resource, headers_[4]) ||
      !ReadHeader(state.depth_surface.resource, headers_[5]))
    return false;
  const uint8_t* now = Bytes(state);
  uint8_t* kept = bytes_.data();
  for (const Span& s : spans_) {
    std::memcpy(kept, now + s.offset, s.length);
    kept += s.length;
  }
  // Held without ownership and used only to check identity in Compare.
  vs_ = state.vs.get();
  ps_ = state.ps.get();
  layout_ = layout;
  plan_ = plan;
  tex_ = tex;
  sizes_ = sizes;
  valid_ = true;
  return true;
}

// Meant to follow a Compare that returned kTexturesOnly: the state bytes, layout and target
// headers are not taken again, so they must already match this draw.
bool DrawMemo::KeepTextures(const State& state, VkDescriptorSet set) {
  if (!TakeHeaders(state)) {
    valid_ = false;
    return false;
  }
  plan_.set = set;
  return true;
}

}  // namespace gpu::vulkan
