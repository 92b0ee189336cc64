// Resource packages built from outside bytes, with their entries, links and
// resolution, and texture groups checked and prepared in place. Nothing
// outside the package's own blocks or the group's bytes may change, and a
// package gives back every byte it took.
//
// Input: u8 kind (even: a package image, odd: a texture group), then the
// image or the group.
#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "game/heap/engine_heap.h"
#include "game/resources/package.h"
#include "game/resources/resource_cache.h"
#include "game/resources/texture_group.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

namespace {

namespace pk = game::resources::package;

// The arena ends at 0xC1000, the input runs from 0xD1000 to 0x1D1000, and the second guard ends at
// 0x1D2000. The stack grows down from 0x1FFF00 towards that guard.
constexpr uint32_t kWindowSize = 0x200000;
// Window layout: the arena table and arena, a guard, the input, a guard,
// then the stack at the top.
constexpr uint32_t kArena = 0x1000, kArenaBytes = 0xC0000;
constexpr uint32_t kGuardA = 0xD0000, kInput = 0xD1000, kInputBytes = 0x100000;
constexpr uint32_t kGuardB = kInput + kInputBytes, kGuardBytes = 0x1000;
constexpr uint32_t kStackTop = kWindowSize - 0x100;
constexpr uint8_t kCanary = 0xA5;

uint32_t Window() {
  static const uint32_t s_window = [] {
    const uint32_t w = fuzz::GuestWindow(kWindowSize);
    // The image range is reserved only if it is not committed already.
    if (!mem::IsCommitted(X86ImageBase))
      mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
    return w;
  }();
  return s_window;
}

// An empty range counts as untouched, which is the case when a group fills the whole input area.
bool Untouched(uint32_t at, uint32_t bytes) {
  const uint8_t* p = guest::Host(at);
  return std::all_of(p, p + bytes, [](uint8_t b) { return b == kCanary; });
}

void Package(X86Context& ctx, uint32_t w, std::string_view image) {
  guest::Call(ctx, sub_00033C70, {w, w + kArena + kArenaBytes, 4});
  const uint32_t arena = guest::Call(ctx, sub_00033CE0, {w + kArena, w + kArena + kArenaBytes});
  // The new arena becomes the main one before any package call, so the package's memory comes out
  // of the arena being measured.
  guest::Write32(game::engine_heap::kMainArena, arena);
  // Measured once the arena is set up, so its own bookkeeping does not count as a loss.
  const uint32_t free_bytes = guest::Call(ctx, sub_00033D40, {arena});
  guest::WriteBytes(w + kInput, image.data(), image.size());
  const uint32_t name = w + kGuardA - 16;
  guest::WriteBytes(name, "fuzz", 5);
  const uint32_t package =
      guest::Call(ctx, sub_00011BF0, {name, w + kInput, static_cast<uint32_t>(image.size())});
  if (package != 0) {
    guest::Call(ctx, sub_00011A40, {package, name});
    // The number of links comes from the image, so the loop asks for them by index until it gets
    // 0. Each one found is resolved to the same arbitrary value.
    for (uint32_t i = 0;; ++i) {
      const uint32_t link = guest::Call(ctx, sub_00011AC0, {package, i});
      if (link == 0) break;
      guest::Call(ctx, sub_00011AE0, {package, link, 0x12345678});
    }
    guest::Call(ctx, sub_00011DF0, {package, 0});
    guest::Call(ctx, sub_00011B70, {package});
  }
  // This holds for a refused image as well: a build that returns 0 must have given back whatever
  // it took on the way.
  FUZZ_CHECK(guest::Call(ctx, sub_00033D40, {arena}) == free_bytes);
  // The package must work on its own copy, since even the resolved links may not show up in the
  // source image.
  FUZZ_CHECK(std::memcmp(guest::Host(w + kInput), image.data(), image.size()) == 0);
}

void Group(X86Context& ctx, uint32_t w, std::string_view bytes) {
  const uint32_t group = w + kInput;
  guest::WriteBytes(group, bytes.data(), bytes.size());
  const uint32_t n = static_cast<uint32_t>(bytes.size());
  // Everything behind the group is marked, so a write even one byte past its end is seen. The
  // subtraction cannot wrap, as the input was cut to kInputBytes.
  guest::Fill(group + n, kCanary, kInputBytes - n);
  // Only a group that passes the fit check is prepared; for a refused one the check below merely
  // confirms that the fit check wrote nothing there.
  if (game::resources::TextureGroupFits(group, n)) guest::Call(ctx, sub_00075CD0, {group, 0});
  FUZZ_CHECK(Untouched(group + n, kInputBytes - n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t w = Window();
  fuzz::Reader in(data, size);
  const uint8_t kind = in.Take<uint8_t>();
  const std::string_view rest = in.TakeBytes(kInputBytes);
  // Guards are refilled for each input, so damage done by an earlier one is not blamed on this
  // one.
  guest::Fill(w + kGuardA, kCanary, kInput - kGuardA);
  guest::Fill(w + kGuardB, kCanary, kGuardBytes);
  X86Context ctx{};
  ctx.esp = w + kStackTop;
  if (kind % 2 == 0)
    Package(ctx, w, rest);
  else
    Group(ctx, w, rest);
  FUZZ_CHECK(Untouched(w + kGuardA, kInput - kGuardA - 16));
  FUZZ_CHECK(Untouched(w + kGuardB, kGuardBytes));
  return 0;
}

std::vector<fuzz::Bytes> fuzz::Seeds() {
  // Builds the kind byte, a header of eight words, the data, the three tables and then the
  // strings, which the tables name by offset.
  auto package = [](uint32_t data_size, std::vector<uint32_t> relocations,
                    std::vector<std::pair<uint32_t, std::string>> names,
                    std::vector<std::pair<uint32_t, std::string>> links) {
    Bytes strings, tables;
    auto add = [&strings](const std::string& s) {
      const uint32_t at = static_cast<uint32_t>(strings.size());
      PutText(strings, s);
      strings.push_back(0);
      return at;
    };
    for (uint32_t r : relocations) Put32(tables, r);
    for (auto& [offset, text] : names) Put32(tables, offset), Put32(tables, add(text));
    for (auto& [offset, text] : links) Put32(tables, offset), Put32(tables, add(text));
    Bytes out{0};
    // The kind byte is not counted. The first seed gives 32 + 32 + 40 + 21 = 125: two relocations
    // of 4 bytes, four pairs of 8, and 21 bytes of strings with their terminators.
    const uint32_t total = 32 + data_size + static_cast<uint32_t>(tables.size() + strings.size());
    for (uint32_t v :
         {total, data_size, static_cast<uint32_t>(relocations.size()),
          static_cast<uint32_t>(names.size()), static_cast<uint32_t>(links.size()), 0u, 0u, 0u})
      Put32(out, v);
    // Each data word holds the offset of the next and the last holds 0xFFFFFFFF, so 16 bytes give
    // 4, 8, 12 and the end mark.
    for (uint32_t i = 0; i < data_size; i += 4) Put32(out, i + 4 < data_size ? i + 4 : 0xFFFFFFFF);
    out.insert(out.end(), tables.begin(), tables.end());
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
  };
  auto group = [](std::vector<uint32_t> words) {
    Bytes out{1};
    for (uint32_t v : words) Put32(out, v);
    return out;
  };
  // Edge cases among the packages: one with nothing but a header, a relocation at 13 whose word
  // would run past 16 bytes of data, and a link on the last word of the data beside one far
  // outside it.
  return {
      package(32, {0, 8}, {{0, "fuzz"}, {4, ""}}, {{0, "fuzz:fuzz"}, {12, "fuzz"}}),
      package(0, {}, {}, {}),
      package(16, {13}, {}, {}),
      package(64, {}, {}, {{60, "x:y"}, {0xFFFFFFFF, "z"}}),
      group({1, 8, 1, 5, 0, 16, 8, 1, 0x40001, 0x100, 0, 0, 0, 0, 0x200, 0}),
      group({2, 12, 4000}),
      group({0x40000000}),
  };
}
