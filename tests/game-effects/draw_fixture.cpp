/*
 * Builds a world in guest memory for the particle drawing and records what the drawing does with
 * it. SetUp installs a backend that renders nothing, writes the constants and clears the tables
 * and lists; the builders then add particles, banks, shapes and attachments as raw guest records.
 * A draw that reaches the backend is copied into Draws() and also leaves a "draw" line in Log(),
 * where the recording fakes at the end write their calls, so one list shows the order of state
 * changes and draws. These lists, the view matrix and the scene light are process-wide, so SetUp
 * must reset them for each test.
 */
#include "tests/game-effects/draw_fixture.h"

#include <cstdio>

#include "game/render_device/camera_view.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/hle/d3d8/library_internals.h"

namespace draw_test {

uint32_t g_scene_light = 0;
// Three rows of four, with the translation last in each row: elements 3, 7 and 11.
float g_view[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// The list is made on first use and lives until the program ends. Adding a draw may move its
// elements, so references to them do not outlast the next draw.
std::vector<DrawCall>& Draws() {
  static std::vector<DrawCall> s_draws;
  return s_draws;
}

std::vector<std::string>& Log() {
  static std::vector<std::string> s_log;
  return s_log;
}

std::vector<std::string> LogOf(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : Log()) {
    // rfind with start 0 can match at the very beginning alone, which makes it a starts-with test.
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

namespace {

// Arguments are printed in upper-case hex without leading zeros, so 0x8006 and 0x302 give
// "blend(8006,302". A word needs at most 10 characters: comma, eight digits and the end mark.
std::string Line(const char* name, X86Context& ctx, int args) {
  std::string line = std::string(name) + "(";
  for (int i = 0; i < args; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "%s%X", i == 0 ? "" : ",", guest::Arg(ctx, i));
    line += word;
  }
  return line + ")";
}

template <int kArgs>
void Record(X86Context& ctx, const char* name) {
  RecordCall(ctx, name, kArgs);
}

class DrawRecorder : public gpu::Backend {
 public:
  bool Init(uint32_t, uint32_t) override { return true; }
  void Clear(const gpu::State&, uint32_t, const void*, uint32_t, uint32_t, float,
             uint32_t) override {}
  void Draw(const gpu::State& state, uint32_t primitive, uint32_t, uint32_t count,
            const uint16_t*) override {
    DrawCall d;
    d.primitive = primitive;
    d.count = count;
    d.stride = state.streams[0].stride;
    // The second word of the buffer's header is the data address without its top bit; setting that
    // bit gives the address at which guest memory is read.
    const uint32_t data = 0x80000000u | guest::Read32(state.streams[0].buffer + 4);
    d.bytes.resize(static_cast<size_t>(count) * d.stride);
    // The vertices are copied now, because the guest may reuse the memory for its next draw. Four
    // vertices with a stride of 24 make 96 bytes; the index pointer is not used.
    guest::ReadBytes(data, d.bytes.data(), d.bytes.size());
    d.texture = state.textures[0];
    d.palette = state.palettes[0];
    d.reg30 = state.constants[30];
    d.reg31 = state.constants[31];
    for (uint32_t t = 0; t < 20; ++t) d.stage0[t] = state.texture_states[0][t];
    Draws().push_back(std::move(d));
    Log().push_back("draw");
  }
  void Copy(const gpu::Surface&, const gpu::Surface&, uint32_t, uint32_t, uint32_t) override {}
  void Present(const gpu::Surface&) override {}
  void Sync(uint32_t, uint32_t) override {}
  void SyncLate(uint32_t) override {}
  void Flush() override {}
  void SetGamma(const uint8_t*) override {}
};

}  // namespace

void RecordCall(X86Context& ctx, const char* name, int args) {
  // The line must be made before guest::Return, since the arguments are read from the guest stack
  // that the return unwinds.
  Log().push_back(Line(name, ctx, args));
  ctx.eax = 0;
  guest::Return(ctx);
}

void DrawTest::SetUp() {
  RenderTest::SetUp();
  Draws().clear();
  Log().clear();
  d3d::g_backend = std::make_unique<DrawRecorder>();

  WriteFloats(kDrawnSizeFloor, {kFloor});
  WriteFloats(kSizeLimit, {kLimit});
  WriteFloats(kSizeScale, {kScale});
  WriteFloats(kByteCeiling, {kCeiling});
  WriteFloats(kSmallRho, {kSmall});
  WriteFloats(kQuarterBelow, {-1.5f});
  WriteFloats(kQuarterAbove, {1.5f});
  guest::WriteF64(kTurnThreshold, 1e-4);
  guest::WriteF64(kEpsilon, 1e-6);
  // Twelve neighbouring bit patterns from 1.0 upwards: the values are all different, so a constant
  // that ends up in the wrong place shows.
  for (uint32_t i = 0; i < 12; ++i) guest::Write32(kStageConstants + 4 * i, 0x3F800000 + i);
  // (u, v) pair k of set s: (s + k / 10, s + k / 10 + 0.5).
  for (uint32_t s = 0; s < 4; ++s) {
    // Set 2, pair 3 lies at 64 + 24 = 88 bytes and holds (2.3, 2.8), so a value tells which set
    // and pair it came from.
    for (uint32_t k = 0; k < 4; ++k)
      WriteFloats(kUvSets + 32 * s + 8 * k, {s + k / 10.0f, s + k / 10.0f + 0.5f});
  }
  // Vertex counts per primitive code: code c draws c + 1 (as c and 1).
  for (uint32_t c = 0; c < 16; ++c) WriteTable(kShapeCounts + 8 * c, {c, 1});
  g_scene_light = 0;
  Camera({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10}, 0.0f);
  guest::Write32(game::render_device::view::kCurrent, Data(128));
  // Attachments from Attachment() start with a zero frame mark, so with the frame at 1 their
  // matrices count as not yet built.
  guest::Write8(kParticleFrameByte, 1);
  guest::Write32(ds::kMatrixSlot, 0);
  guest::Write32(ds::kStateRecord, 0);
  for (uint32_t t : game::effects::kBankTables) guest::Fill(t, 0, 4 * kBankCount);
  // Particle() follows these lists to their end, so heads left by an earlier test would lead it
  // into old records.
  guest::Fill(kParticleLists, 0, 4 * kParticleListCount);
  guest::Fill(kParticleSplitHeads, 0, 4 * kParticleListCount);
}

// Sets the camera in two places: the view is handed out later by the fake sub_00014600, while the
// projection record is written to guest memory at once. `view` must hold at least 12 floats.
void DrawTest::Camera(const std::vector<float>& view, float kind) {
  for (size_t i = 0; i < 12; ++i) g_view[i] = view[i];
  // kind, x scale, x offset, y scale, y offset and two z terms.
  WriteFloats(game::render_device::kProjectionCache, {kind, 2, 3, 4, 5, 6, 7});
}

uint32_t DrawTest::Particle(const P& p) {
  const uint32_t at = Data(pf::kSize);
  guest::Fill(at, 0, pf::kSize);
  guest::Write32(at + pf::kFlags, p.flags);
  guest::Write8(at + pf::kBank, p.bank);
  guest::Write8(at + pf::kTextureSet, p.set);
  guest::Write8(at + pf::kFrame, p.frame);
  guest::Write8(at + pf::kDrawByte, p.draw_byte);
  guest::WriteBytes(at + pf::kColourA, p.colour_a, 4);
  guest::WriteBytes(at + pf::kColourB, p.colour_b, 4);
  guest::Write8(at + pf::kList, static_cast<uint8_t>(p.list));
  WriteFloats(at + pf::kVelocity, {p.vel[0], p.vel[1], p.vel[2]});
  // Size and angle directly follow the position, so five floats are written in one run.
  WriteFloats(at + pf::kPosition, {p.pos[0], p.pos[1], p.pos[2], p.size, p.angle});
  guest::Write8(at + pf::kDrawMode, p.draw_mode);
  guest::WriteBytes(at + pf::kPair1, p.pair1, 2);
  guest::WriteBytes(at + pf::kPair2, p.pair2, 2);
  guest::WriteBytes(at + pf::kPair3, p.pair3, 2);
  guest::WriteF32(at + pf::kDrawParameter, p.draw_parameter);
  guest::Write32(at + pf::kEmitter, p.emitter);
  guest::Write32(at + pf::kAttachment, p.attachment);
  // `link` is the address of the word that holds the next record. On an empty list this is the
  // head itself, so the write below serves both cases, and records stay in the order they were
  // made.
  uint32_t link = ListHead(p.list);
  while (guest::Read32(link) != 0) link = guest::Read32(link) + pf::kNext;
  guest::Write32(link, at);
  guest::Write32(kParticleOrderDirty + 4 * p.list, 1);
  return at;
}

uint32_t DrawTest::Bank(uint32_t bank, uint32_t sets, uint32_t frames, uint32_t palettes) {
  // A set is 24 bytes of header, 20 per frame and 12 per palette: 4 frames and 1 palette take 116
  // bytes.
  const uint32_t set_bytes = 24 + 20 * frames + 12 * palettes;
  const uint32_t table = Data(4 * sets);
  for (uint32_t s = 0; s < sets; ++s) {
    const uint32_t set = Data(set_bytes);
    guest::Fill(set, 0, set_bytes);
    guest::Write32(set, frames);
    guest::Write16(set + 20, static_cast<uint16_t>(palettes));
    for (uint32_t f = 0; f < frames; ++f)
      guest::Write8(TextureOf(set, f) + 13, palettes != 0 ? 11 : 6);
    guest::Write32(table + 4 * s, set);
  }
  guest::Write32(kBankTextureSets + 4 * bank, table);
  guest::Write32(kBankTextureSetCount + 4 * bank, sets);
  // Reads the table's first entry, so at least one set must be asked for.
  return guest::Read32(table);
}

// The frame record is a count followed by one shape address per frame. Frames other than `frame`
// keep address 0, and `frame` must be below `frames` to stay inside the record.
void DrawTest::ShapeFor(uint32_t bank, uint32_t frame, uint32_t shape, uint32_t frames) {
  const uint32_t record = Data(4 + 4 * frames);
  guest::Fill(record, 0, 4 + 4 * frames);
  guest::Write32(record, frames);
  guest::Write32(record + 4 + 4 * frame, shape);
  const uint32_t table = Data(4);
  guest::Write32(table, record);
  guest::Write32(kBankFrameTables + 4 * bank, table);
  // Gives a bank without texture sets a count of 1, but keeps the count that an earlier Bank()
  // call wrote.
  if (guest::Read32(kBankTextureSetCount + 4 * bank) == 0)
    guest::Write32(kBankTextureSetCount + 4 * bank, 1);
}

// Eight bytes of header (piece count, code, vertex count) come before the vertices of 8 bytes
// each, so three vertices take 32 bytes. The vertex count is stored in one byte, which limits it
// to 255.
uint32_t DrawTest::Shape(uint32_t code, const std::vector<std::pair<float, float>>& vertices) {
  const uint32_t n = static_cast<uint32_t>(vertices.size());
  const uint32_t at = Data(8 + 8 * n);
  guest::Write32(at, 1);
  guest::Write8(at + 4, static_cast<uint8_t>(code));
  guest::Write8(at + 5, static_cast<uint8_t>(n));
  for (uint32_t k = 0; k < n; ++k)
    WriteFloats(at + 8 + 8 * k, {vertices[k].first, vertices[k].second});
  return at;
}

uint32_t DrawTest::Attachment(const float (&origin)[3], uint8_t state, uint8_t camera_facing) {
  namespace at = game::effects::attachment;
  const uint32_t a = Data(at::kSize);
  guest::Fill(a, 0, at::kSize);
  // The three zeros after the origin are the angles.
  WriteFloats(a + at::kOrigin, {origin[0], origin[1], origin[2], 0, 0, 0});
  WriteFloats(a + at::kScale, {1, 1, 1});
  guest::Write8(a + at::kMode, state);
  guest::Write8(a + at::kFromEmitter, camera_facing);
  return a;
}

}  // namespace draw_test

using draw_test::Record;

// The device layer's wrappers, recorded.
extern "C" {
// The number given to Record is how many arguments go into the log line. The routine returns 0 and
// leaves the arguments on the stack for its caller to remove.
void sub_000354E0(X86Context& ctx, uint8_t*) {
  Record<2>(ctx, "alpha");
}
void sub_000354A0(X86Context& ctx, uint8_t*) {
  Record<3>(ctx, "depth");
}
void sub_00035410(X86Context& ctx, uint8_t*) {
  Record<4>(ctx, "blend");
}
void sub_000161F0(X86Context& ctx, uint8_t*) {
  Record<1>(ctx, "record");
}
void sub_0001F860(X86Context& ctx, uint8_t*) {
  Record<1>(ctx, "restore");
}
void sub_00035750(X86Context& ctx, uint8_t*) {
  Record<2>(ctx, "combiner");
}
void sub_00035380(X86Context& ctx, uint8_t*) {
  Record<1>(ctx, "lighting");
}
void sub_00035530(X86Context& ctx, uint8_t*) {
  Record<1>(ctx, "state147");
}
void sub_000356F0(X86Context& ctx, uint8_t*) {
  Record<1>(ctx, "pointsize");
}
void sub_000356C0(X86Context& ctx, uint8_t*) {
  Record<1>(ctx, "linewidth");
}
void sub_000DCE30(X86Context& ctx, uint8_t*) {
  Record<1>(ctx, "shader");
}
// The second argument is the address of the argument list, so its first value is read through it.
// Numbers appear here in decimal, unlike in the other lines.
void sub_000339C0(X86Context& ctx, uint8_t*) {
  // The format and the first value of its argument list.
  draw_test::Log().push_back("print(" + std::to_string(guest::Arg(ctx, 0)) + "," +
                             std::to_string(guest::Read32(guest::Arg(ctx, 1))) + ")");
  guest::Return(ctx);
}
void sub_00019820(X86Context& ctx, uint8_t*) {
  ctx.eax = draw_test::g_scene_light;
  guest::Return(ctx);
}
void sub_00014600(X86Context& ctx, uint8_t*) {
  guest::WriteBytes(guest::Arg(ctx, 1), draw_test::g_view, sizeof draw_test::g_view);
  guest::Return(ctx);
}
}

// The library's add-reference and release, replaced in these binaries: the
// tests read from the add-references which textures and palettes are bound,
// in order, and bind addresses that hold no resource header.
extern "C" void sub_000ECFC0(X86Context& ctx, uint8_t*) {
  // Only add-references are logged, so the log lists bindings without their releases. Both fakes
  // remove their one argument, 4 bytes, on return.
  draw_test::Log().push_back(draw_test::Line("addref", ctx, 1));
  guest::Return(ctx, 4);
}

extern "C" void sub_000ED0C0(X86Context& ctx, uint8_t*) {
  guest::Return(ctx, 4);
}
