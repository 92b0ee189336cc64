// Overlay frames through a counting draw, each beside a host loop that builds
// the same vertices into an array. One iteration is one frame.
//
// - 500 sprites: each is created in one of the eight layers with the
//   current-item setters, then the layers are walked and every item drawn
//   as a quad with the real binding, states and matrix routines.
// - The default list filled to its 12 KB with lines of text, alternating
//   between the cell font and the page font, plus the 500 sprites: the list
//   is written with the real writers, then drawn as the overlay frame draws
//   it (layers 0 to 4, the list played op by op, layers 5 to 7).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "game/overlay/vertices.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

namespace {

using namespace game::overlay;

constexpr uint32_t kSprites = 500;
constexpr uint32_t kListBytes = 0x3000;
constexpr char kLine[] = "Tarnwick round 3 - 0123456789 ok";
constexpr uint32_t kLineChars = sizeof kLine - 1;
constexpr uint32_t kCharWidth = 10, kCharHeight = 20, kLineHeight = 24, kLinesPerScreen = 19;
uint64_t g_draws = 0;

void CountingDraw(X86Context& ctx, uint8_t*) {
  ++g_draws;
  guest::Return(ctx, 16);
}

struct Guest {
  X86Context* ctx;
  uint32_t view, list, text;
};

// The image tables and floats the drawing reads, written as the game image
// holds them.
void WriteImageData() {
  guest::WriteF32(kZero, 0.0f);
  guest::WriteF32(kOne, 1.0f);
  guest::WriteF32(kHalf, 0.5f);
  guest::WriteF32(kAngleUnit, 0.0174533f);
  guest::WriteF32(kDepthBias, 10.0f);
  guest::WriteF32(kAdvanceScale, 1.0f / 32);
  guest::WriteF32(kSpaceScale, 16.0f);
  guest::WriteF32(0x141800, 32.0f);  // a page glyph's width and height in texels
  guest::WriteF32(0x148F58, 32.0f);
  // Untextured sprites take blend mode 15: vertex colour only.
  const uint32_t blends[] = {0xB2A90, 0xB2AA6, 0xB2ABC, 0xB2AFF, 0xB2AD2};
  for (uint32_t i = 0; i < 5; ++i) guest::Write32(kBlendCases + 4 * i, blends[i]);
  for (uint32_t m = 1; m <= 15; ++m) guest::Write8(kBlendBytes + m - 1, m <= 5 ? m - 1 : 3);
  const uint32_t passes[] = {0xB2B9A, 0xB2BB0, 0xB2BC3, 0xB2BD9, 0xB2BE6};
  for (uint32_t i = 0; i < 5; ++i) guest::Write32(kPassCases + 4 * i, passes[i]);
  const uint32_t ops[] = {0xB93E2, 0xB944E, 0xB9495, 0xB94BC, 0xB94DD, 0xB94F8, 0xB954E,
                          0xB957C, 0xB95A3, 0xB95BE, 0xB95D9, 0xB9642, 0xB9661, 0xB9680,
                          0xB969D, 0xB96CB, 0xB96FA, 0xB972A, 0xB975C, 0xB9826, 0xB98AF,
                          0xB990F, 0xB996F, 0xB99CF, 0xB9A4D, 0xB9ACD, 0xB9BA2, 0xB9C5F,
                          0xB9C60, 0xB9C6A, 0xB9DA5, 0xB9DC7, 0xB9DFF};
  for (uint32_t i = 0; i < std::size(ops); ++i) guest::Write32(kListOpCases + 4 * i, ops[i]);
  for (uint32_t op = 0; op < 160; ++op) {
    uint32_t c = 27;  // skip one byte
    if (op == 0) c = 28;
    if (op >= 129 && op <= 155) c = op - 129;
    if (op >= 156) c = op - 156 + 29;
    guest::Write8(kListOpBytes + op, static_cast<uint8_t>(c));
  }
  for (uint32_t c = 0; c < 135; ++c) guest::Write16(kWidthCodes + 2 * c, static_cast<uint16_t>(c));
  // The renderer's colour-register modes, known by their order in its code.
  for (uint32_t i = 0; i < 6; ++i) guest::Write32(0x35920 + 4 * i, 0x35760 + 16 * i);
}

Guest& Setup() {
  static Guest s_guest = [] {
    cpu::RegisterFunction(kDrawUserMemory, CountingDraw);
    X86Context* ctx = &benchsupport::NewGuestContext();

    const uint32_t heap_memory = mem::AllocSystem(0x80000, 16);
    guest::Call(*ctx, sub_00079F50, {game::heap::kGameHeap, heap_memory, 0x80000});
    const uint32_t pool = guest::Call(*ctx, sub_00079FF0, {game::heap::kGameHeap, kPoolBytes});
    guest::Write32(kPoolBase, pool);
    guest::Call(*ctx, sub_000B2DB0, {kRegistry, 16});
    WriteImageData();
    // The layer's pass is already set, as the overlay frame sets it.
    guest::Write32(kRenderWord, kPassSet);

    // A view whose matrix is up to date, with eye and target unchanged.
    namespace v = game::render_device::view;
    const uint32_t view = benchsupport::Scratch(), eye = view + 256, target = view + 320;
    guest::Fill(view, 0, 140);
    guest::Fill(eye, 0, 32);
    guest::Fill(target, 0, 32);
    guest::Write32(view + v::kEye, eye);
    guest::Write32(view + v::kTarget, target);
    for (uint32_t i = 0; i < 12; ++i) guest::WriteF32(view + v::kMatrix + 4 * i, i % 5 == 0);
    guest::Write32(v::kCurrent, view);

    // The default list, a cell font of 16 x 8 cells in slot 0, and the page
    // font taken as made (its pages unloaded: glyphs draw untextured).
    const uint32_t list = guest::Call(*ctx, sub_00079FF0, {game::heap::kGameHeap, kStreamBytes});
    guest::Call(*ctx, sub_000B3950, {kListBytes}, {.esi = list});
    guest::Call(*ctx, sub_000B3680, {kCharWidth, kCharHeight});
    guest::Call(*ctx, sub_000B35A0, {0, 0, 0x100800, 0});
    guest::At<uint32_t>(kOverlayFlags) |= kOverlayModeBits;
    const uint32_t text = benchsupport::Scratch() + 0x400;
    guest::WriteBytes(text, kLine, sizeof kLine);
    return Guest{ctx, view, list, text};
  }();
  return s_guest;
}

// What the frame begin does to the overlay before the game adds to it.
void Rewind(X86Context& ctx, uint32_t list) {
  guest::Write32(kPoolTop, guest::Read32(kPoolBase));
  guest::Write32(kPoolCount, 0);
  guest::Call(ctx, sub_000B3130);
  const uint32_t start = guest::Read32(list + stream::kStart);
  guest::Write32(list + stream::kCursor, start);
  guest::Write8(start, 0);
}

void AddSprites(X86Context& ctx) {
  for (uint32_t i = 0; i < kSprites; ++i) {
    guest::Call(ctx, sub_000B3330, {0, i & 7});
    guest::Call(ctx, sub_000B3400, {i % 640, i % 480});
    guest::Call(ctx, sub_000B3440, {16, 16});
    guest::Call(ctx, sub_000B3460, {0xFF8040FF - i});
    guest::Call(ctx, sub_000B3590);
  }
}

void DrawLayers(X86Context& ctx, uint32_t view, uint32_t first, uint32_t end) {
  for (uint32_t layer = first; layer < end; ++layer) {
    for (uint32_t item = guest::Read32(kLayerHeads + 4 * layer); item != 0;
         item = guest::Read32(item + sprite::kNext)) {
      guest::Call(ctx, sub_000B5DC0, {view}, {.esi = item});
    }
  }
}

// Lines of text until the list is full, every other line in the page font.
// Returns the number of lines written.
uint32_t WriteText(X86Context& ctx, uint32_t list, uint32_t text) {
  uint32_t lines = 0;
  for (;; ++lines) {
    const uint32_t before = guest::Read32(list + stream::kCursor);
    guest::Call(ctx, sub_000B4170, {(lines & 1) != 0 ? kOverlayModeBits : 0u});
    guest::Call(ctx, sub_000B3FA0, {16, 16 + kLineHeight * (lines % kLinesPerScreen)});
    const uint32_t after_moves = guest::Read32(list + stream::kCursor);
    guest::Call(ctx, sub_000B3AB0, {text});
    if (guest::Read32(list + stream::kCursor) == after_moves || after_moves == before) break;
  }
  return lines;
}

// The list played op by op as the overlay frame plays it.
void PlayList(X86Context& ctx, uint32_t list, uint32_t view) {
  guest::Call(ctx, sub_000B29D0, {0});
  guest::Call(ctx, sub_000B6440, {guest::Read8(list + stream::kFontSlot)});
  guest::Call(ctx, sub_000B2B70, {kDefaultPassMode, 0xFFFFFFFF});
  for (uint32_t at = guest::Read32(list + stream::kStart); guest::Read8(at) != 0;)
    at = guest::Call(ctx, sub_000B9360, {list, 0}, {.eax = view, .ecx = at});
  guest::Call(ctx, sub_000B29D0, {0});
}

void BM_OverlayFrame500Sprites(benchmark::State& state) {
  Guest& g = Setup();
  X86Context& ctx = *g.ctx;
  g_draws = 0;
  for (auto _ : state) {
    Rewind(ctx, g.list);
    AddSprites(ctx);
    DrawLayers(ctx, g.view, 0, kLayers);
  }
  if (g_draws < uint64_t{kSprites} * static_cast<uint64_t>(state.iterations()))
    state.SkipWithError("sprites went undrawn");
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_OverlayFrame500Sprites)->Unit(benchmark::kMicrosecond);

// The sprites' 2,000 vertices built on the host.
void HostSprites(Vertex* vertices) {
  for (uint32_t i = 0; i < kSprites; ++i) {
    const float x = float(i % 640), y = float(i % 480);
    const uint32_t colour = VertexColour(0xFF8040FF - i);
    const float l = x - 8, r = x + 8, t = y - 8, b = y + 8;
    vertices[4 * i + 0] = {l, t, 0, colour, 0, 0};
    vertices[4 * i + 1] = {r, t, 0, colour, 1, 0};
    vertices[4 * i + 2] = {r, b, 0, colour, 1, 1};
    vertices[4 * i + 3] = {l, b, 0, colour, 0, 1};
  }
}

void BM_HostFrame2000Vertices(benchmark::State& state) {
  std::vector<Vertex> vertices(4 * kSprites);
  for (auto _ : state) {
    HostSprites(vertices.data());
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_HostFrame2000Vertices)->Unit(benchmark::kMicrosecond);

uint32_t g_lines = 0;  // lines of text in a full list, from the guest frame

void BM_OverlayFrameFullListAnd500Sprites(benchmark::State& state) {
  Guest& g = Setup();
  X86Context& ctx = *g.ctx;
  g_draws = 0;
  for (auto _ : state) {
    Rewind(ctx, g.list);
    AddSprites(ctx);
    g_lines = WriteText(ctx, g.list, g.text);
    guest::Call(ctx, sub_000B29D0, {0});
    DrawLayers(ctx, g.view, 0, 5);
    PlayList(ctx, g.list, g.view);
    DrawLayers(ctx, g.view, 5, kLayers);
    guest::Call(ctx, sub_0001F860, {0xFFFFFFFF});
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["draws_per_frame"] = static_cast<double>(g_draws) / frames;
  state.counters["text_lines"] = g_lines;
  if (g_lines == 0 || g_draws < uint64_t{kSprites} * static_cast<uint64_t>(state.iterations()))
    state.SkipWithError("the frame drew less than it was given");
}
BENCHMARK(BM_OverlayFrameFullListAnd500Sprites)->Unit(benchmark::kMicrosecond);

// The same vertices built on the host: a quad per sprite and per glyph (the
// spaces only advance), the lines as many as the guest frame fitted.
void BM_HostFrameFullListAnd500Sprites(benchmark::State& state) {
  const uint32_t lines = g_lines != 0 ? g_lines : 160;
  std::vector<Vertex> vertices(4 * (kSprites + lines * kLineChars));
  for (auto _ : state) {
    HostSprites(vertices.data());
    size_t n = 4 * kSprites;
    for (uint32_t line = 0; line < lines; ++line) {
      float x = 16;
      const float y = float(16 + kLineHeight * (line % kLinesPerScreen));
      for (uint32_t c = 0; c < kLineChars; ++c, x += kCharWidth) {
        if (kLine[c] == ' ') continue;
        const float u = float(kLine[c] % 16) / 16, v = float(kLine[c] / 16) / 8;
        vertices[n++] = {x, y, 0, 0xFFFFFFFF, u, v};
        vertices[n++] = {x + kCharWidth, y, 0, 0xFFFFFFFF, u + 1.0f / 16, v};
        vertices[n++] = {x + kCharWidth, y + kCharHeight, 0, 0xFFFFFFFF, u + 1.0f / 16, v + 0.125f};
        vertices[n++] = {x, y + kCharHeight, 0, 0xFFFFFFFF, u, v + 0.125f};
      }
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HostFrameFullListAnd500Sprites)->Unit(benchmark::kMicrosecond);

}  // namespace
