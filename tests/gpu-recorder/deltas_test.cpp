// State deltas: what a draw sends, and that the render thread's state ends
// up equal to the recorded one in everything that travels.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/gpu/recorder/state_ranges.h"
#include "tests/gpu-recorder/recorder_fixture.h"

namespace rectest {
namespace {

using gpu::recorder::Cmd;
using gpu::recorder::CmdKind;
using gpu::recorder::DeltaHeader;

// `field` must point into `s` itself; the result is a byte offset, the same unit the ranges and
// the delta records use.
size_t OffsetIn(const gpu::State& s, const void* field) {
  return static_cast<const char*>(field) - reinterpret_cast<const char*>(&s);
}

std::vector<CmdKind> Kinds(const gpu::recorder::Batch& b) {
  std::vector<CmdKind> kinds;
  for (const Cmd& c : b.commands) kinds.push_back(c.kind);
  return kinds;
}

// Walks the records packed in one state command: a header, then h.length payload bytes, then the
// next header. The command's bytes start at data_offset in the data its whole batch shares. A
// command without data, such as a change of shader alone, gives an empty list.
std::vector<DeltaHeader> Records(const gpu::recorder::Batch& b, const Cmd& c) {
  std::vector<DeltaHeader> out;
  for (uint32_t at = 0; at < c.data_length;) {
    DeltaHeader h;
    // Copied out because payload lengths decide where a header falls in the byte buffer.
    std::memcpy(&h, b.data.data() + c.data_offset + at, sizeof(h));
    out.push_back(h);
    at += sizeof(h) + h.length;
  }
  return out;
}

using Deltas = RecorderTest;

TEST_F(Deltas, RangesCoverTheTwelveSpansWithoutShaders) {
  const auto& ranges = gpu::recorder::StateRanges();
  ASSERT_EQ(ranges.size(), 12u);
  // 35 words are the methods 0x300 to 0x388: 0x88 / 4 + 1. The next three spans are 0xA60 to 0xA9C
  // (16 words), 0x17CC (1) and 0x1E20 to 0x1E24 (2).
  EXPECT_EQ(ranges[0].length, 35u * 4);
  EXPECT_EQ(ranges[1].length, 16u * 4);
  EXPECT_EQ(ranges[2].length, 4u);
  EXPECT_EQ(ranges[3].length, 2u * 4);
  EXPECT_EQ(ranges[5].length, 16u);
  EXPECT_EQ(ranges[8].length, 128u);
  EXPECT_EQ(ranges[9].length, 256u);
  EXPECT_EQ(ranges[10].length, 64u);
  gpu::State s;
  // The shaders are shared pointers, and copying those bytewise would bypass their reference
  // counts. Each span must therefore end before `vs` or begin after `ps`.
  const size_t vs = OffsetIn(s, &s.vs), end_ps = OffsetIn(s, &s.ps) + sizeof(s.ps);
  for (const auto& r : ranges) {
    EXPECT_TRUE(r.offset + r.length <= vs || r.offset >= end_ps) << r.offset;
  }
}

TEST_F(Deltas, IdenticalDrawSendsNoStateCommand) {
  Start();
  gpu::State s;
  s.render_states[7] = 1;
  rec().Draw(s, 5, 0, 3, nullptr);
  // Only the start vertex differs, and that travels in the draw command, not in the state.
  rec().Draw(s, 5, 3, 3, nullptr);
  EXPECT_EQ(Kinds(rec().current()),
            (std::vector<CmdKind>{CmdKind::kState, CmdKind::kDraw, CmdKind::kDraw}));
}

// Renderers take two draws under one contents number as drawn with the same
// state: every state command replayed gives a new number, and nothing else does.
TEST_F(Deltas, ReplayedStateGetsANewContentsNumberWithEveryChange) {
  Start();
  gpu::State s;
  s.render_states[7] = 1;
  rec().Draw(s, 5, 0, 3, nullptr);
  rec().Draw(s, 5, 3, 3, nullptr);  // no state command
  s.render_states[7] = 2;
  rec().Draw(s, 5, 0, 3, nullptr);
  rec().Present({});
  rec().Draw(s, 5, 0, 3, nullptr);  // unchanged across the present
  s.ps = std::make_shared<gpu::PixelShader>();
  rec().Draw(s, 5, 0, 3, nullptr);  // a shader alone changes it too
  Drain();
  std::vector<uint64_t> numbers;
  for (const auto& call : journal_->Calls())
    if (call.name == "Draw") numbers.push_back(call.state->contents);
  ASSERT_EQ(numbers.size(), 5u);
  EXPECT_NE(numbers[0], 0u);
  EXPECT_EQ(numbers[1], numbers[0]);
  EXPECT_NE(numbers[2], numbers[1]);
  EXPECT_EQ(numbers[3], numbers[2]);
  EXPECT_NE(numbers[4], numbers[3]);
  // Going back to an earlier number would be as wrong as keeping the last one, so the final draw
  // is also compared with the first.
  EXPECT_NE(numbers[4], numbers[0]);
}

// One changed field sends the 64-byte block around it, or the whole tail of
// its span when it lies in the tail.
TEST_F(Deltas, OneChangeSendsItsBlockOrTail) {
  // One row of the table: `change` edits a fresh state, while `field` names the start of the span
  // that holds the edit, which need not be the edited field itself.
  struct Case {
    const char* what;
    std::function<void(gpu::State&)> change;
    std::function<const void*(gpu::State&)> field;
    size_t block_in_span;  // where the record starts, relative to `field`'s span start
    uint32_t length;
  };
  const auto& ranges = gpu::recorder::StateRanges();
  // Used only to turn field addresses into offsets, which are the same in every State.
  gpu::State probe;
  // Render state 20 is byte 80 of its span, so the block from 64 to 127 goes. Method 0x384 is byte
  // 132 of a 140-byte span: two whole blocks end at 128, leaving a 12-byte tail. In the last span
  // the depth scale is at 68 + 8 * 104 + 12 = 912 and the span ends at 916, so the tail starts at
  // 896 and has 20 bytes.
  const Case cases[] = {
      {"render state 20", [](gpu::State& s) { s.render_states[20] = 5; },
       [](gpu::State& s) { return &s.render_states[0]; }, 64, 64},
      {"method 0x384 in the tail of span 1", [](gpu::State& s) { s.Method(0x384) = 9; },
       [](gpu::State& s) { return &s.Method(0x300); }, 128, 12},
      {"method 0x1E24 (its span is all tail)", [](gpu::State& s) { s.Method(0x1E24) = 1; },
       [](gpu::State& s) { return &s.Method(0x1E20); }, 0, 8},
      {"the pixel-counting switch 0x17CC", [](gpu::State& s) { s.Method(0x17CC) = 1; },
       [](gpu::State& s) { return &s.Method(0x17CC); }, 0, 4},
      {"base vertex", [](gpu::State& s) { s.base_vertex = 4; },
       [](gpu::State& s) { return &s.index_buffer; }, 0, 16},
      {"world matrix", [](gpu::State& s) { s.transforms[256][3] = 2.0f; },
       [](gpu::State& s) { return &s.transforms[256]; }, 0, 64},
      {"depth scale, in the tail of the last span", [](gpu::State& s) { s.z_scale = 1.0f; },
       [](gpu::State& s) { return &s.material; }, (68 + 8 * 104 + 12) / 64 * 64,
       (68 + 8 * 104 + 16) % 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets a new recorder, reset at the end of the loop body, so no earlier row's changes
    // are part of the state it compares against.
    Start();
    gpu::State s;
    rec().Draw(s, 5, 0, 3, nullptr);
    const size_t before = rec().current().commands.size();
    c.change(s);
    rec().Draw(s, 5, 0, 3, nullptr);
    const auto& batch = rec().current();
    // Exactly a state command and then the draw; the order matters because the draw must replay
    // with the change already applied.
    ASSERT_EQ(batch.commands.size(), before + 2);
    const Cmd& cmd = batch.commands[before];
    ASSERT_EQ(cmd.kind, CmdKind::kState);
    EXPECT_EQ(cmd.data_length, sizeof(DeltaHeader) + c.length);
    const auto records = Records(batch, cmd);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].offset, OffsetIn(probe, c.field(probe)) + c.block_in_span);
    EXPECT_EQ(records[0].length, c.length);
    // The record must fit inside one single span. A block that ran past the end of its span would
    // overwrite fields that do not travel this way.
    bool in_ranges = false;
    for (const auto& r : ranges) {
      in_ranges |= records[0].offset >= r.offset &&
                   records[0].offset + records[0].length <= r.offset + r.length;
    }
    EXPECT_TRUE(in_ranges);
    recorder_.reset();
  }
}

TEST_F(Deltas, ShaderChangeSendsAnIndexAndUnbindingSendsNull) {
  Start();
  gpu::State s;
  rec().Draw(s, 5, 0, 3, nullptr);
  s.vs = std::make_shared<gpu::VertexShader>();
  rec().Draw(s, 5, 0, 3, nullptr);
  // The default state needed no state command, so the commands are draw, state, draw. This is a
  // copy because the next draw may make the vector reallocate.
  const Cmd bound = rec().current().commands[1];
  EXPECT_EQ(bound.kind, CmdKind::kState);
  EXPECT_EQ(bound.data_length, 0u);
  // An index into the batch's own shader list; -1 for the pixel shader means that it did not
  // change.
  EXPECT_EQ(bound.vertex_shader, 0);
  EXPECT_EQ(bound.pixel_shader, -1);
  const auto* shader = s.vs.get();
  s.vs.reset();
  rec().Draw(s, 5, 0, 3, nullptr);
  const Cmd unbound = rec().current().commands[3];
  EXPECT_EQ(unbound.kind, CmdKind::kState);
  // Unbinding takes a list slot of its own that holds null, which keeps it distinct from -1, no
  // change.
  EXPECT_EQ(unbound.vertex_shader, 1);
  EXPECT_EQ(rec().current().vertex_shaders[1], nullptr);
  Drain();
  const auto calls = journal_->Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].state->vs.get(), shader);
  EXPECT_EQ(calls[2].state->vs, nullptr);
}

// Over a run of draws and clears that change a bit of everything, each
// replayed call sees the recorded state in every field that travels.
TEST_F(Deltas, ReplayedStateEqualsTheRecordedOne) {
  Start();
  const uint32_t tex_a = Resource(0x80100000), tex_b = Resource(0x80200000);
  const uint32_t vb = Resource(0x80300000);
  // Full copies taken after each step, so entry k is the state that replayed call k has to show.
  std::vector<gpu::State> sent;
  gpu::State s;
  auto shader = std::make_shared<gpu::PixelShader>();
  // The steps pile up on one state and are never undone, so a field that was sent once must also
  // survive all later deltas. The second argument is the step number, counted from 1.
  const std::function<void(gpu::State&, int)> steps[] = {
      [](gpu::State& st, int) { st.render_states[100] = 3; },
      [&](gpu::State& st, int) { st.textures[1] = tex_a; },
      [&](gpu::State& st, int i) {
        st.streams[2] = {vb, 24u + i};
      },
      [](gpu::State& st, int i) { st.constants[40][1] = static_cast<float>(i); },
      [](gpu::State& st, int) { st.scissor_count = 2; },
      [&](gpu::State& st, int) { st.ps = shader; },
      [&](gpu::State& st, int) { st.textures[1] = tex_b; },
      [](gpu::State& st, int i) { st.lights[7].range = static_cast<float>(i); },
      [](gpu::State& st, int) { st.transforms[17][0] = 1.0f; },
      [](gpu::State& st, int i) { st.Method(0xA9C) = i; },
      [](gpu::State& st, int) { st.viewport.width = 320; },
  };
  int i = 0;
  for (const auto& step : steps) {
    step(s, ++i);
    // Steps 3, 6 and 9 go out with a clear: the vertex stream with stride 24 + 3 = 27, the pixel
    // shader and transform 17. Changes must arrive with clears as well as draws.
    if (i % 3 == 0) {
      rec().Clear(s, 0, nullptr, 0xF0, 0xFF00FF00, 1.0f, 0);
    } else {
      rec().Draw(s, 5, 0, 3, nullptr);
    }
    sent.push_back(s);
  }
  Drain();
  const auto calls = journal_->Calls();
  ASSERT_EQ(calls.size(), sent.size());
  for (size_t k = 0; k < calls.size(); ++k) {
    SCOPED_TRACE(k);
    const auto* got = reinterpret_cast<const uint8_t*>(calls[k].state.get());
    const auto* want = reinterpret_cast<const uint8_t*>(&sent[k]);
    // Only the spans are compared bytewise; shaders and resources travel separately and are
    // checked on their own below.
    for (const auto& r : gpu::recorder::StateRanges()) {
      EXPECT_EQ(std::memcmp(got + r.offset, want + r.offset, r.length), 0) << r.offset;
    }
    EXPECT_EQ(calls[k].state->ps, sent[k].ps);
    EXPECT_EQ(calls[k].state->streams[2].stride, sent[k].streams[2].stride);
    // Resources arrive as snapshots of their headers.
    const uint32_t texture = sent[k].textures[1];
    // The value itself may differ from the guest's address, so only bound or unbound is compared
    // here.
    EXPECT_EQ(calls[k].state->textures[1] != 0, texture != 0);
    if (texture != 0 && calls[k].name == "Draw") {
      uint8_t header[20];
      // The guest's header is read after the replay, which works because nothing in the test
      // alters it after the draws.
      guest::ReadBytes(texture, header, 20);
      EXPECT_EQ(std::memcmp(calls[k].headers[1].data(), header, 20), 0);
    }
  }
}

// Every field a renderer reads arrives as the guest set it, the method
// words and transforms among them (the recorder sends only some of those):
// the alpha, blend, depth, stencil, bias and shading methods, the combiner
// factors, the pixel-counting switch; view, projection, the texture
// transforms and world 0.
TEST_F(Deltas, EveryFieldARendererReadsReachesTheRenderThread) {
  Start();
  gpu::State s;
  // Byte i becomes seed + 7 * i + 1 modulo 256, so seed 1 gives 2, 9, 16 and so on. As 7 is odd,
  // the pattern repeats only after 256 bytes, and data landing a few bytes off, or left at its
  // default, shows up as a mismatch.
  auto fill = [](void* field, size_t bytes, uint8_t seed) {
    auto* p = static_cast<uint8_t*>(field);
    for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(seed + i * 7 + 1);
  };
  // This fills the whole method array, including words the recorder leaves out; the checks below
  // read back only the listed ones.
  fill(s.methods.data(), sizeof(s.methods), 1);
  fill(s.render_states.data(), sizeof(s.render_states), 2);
  fill(s.texture_states.data(), sizeof(s.texture_states), 3);
  s.base_vertex = 17;
  s.vs_handle = 0x142;
  fill(s.constants.data(), sizeof(s.constants), 4);
  s.constants_epoch = 9;
  fill(s.ps_constants.data(), sizeof(s.ps_constants), 5);
  fill(&s.viewport, sizeof(s.viewport), 6);
  s.scissor_count = 3;
  fill(s.scissors.data(), sizeof(s.scissors), 7);
  fill(s.transforms.data(), sizeof(s.transforms), 8);
  fill(&s.material, sizeof(s.material), 9);
  fill(s.lights.data(), sizeof(s.lights), 10);
  s.light_mask = 0x81;
  s.screen_offset = {0.5f, 0.25f};
  s.z_scale = gpu::kDepthScale16;
  rec().Draw(s, 5, 0, 3, nullptr);
  Drain();
  const auto calls = journal_->Calls();
  ASSERT_EQ(calls.size(), 1u);
  const gpu::State& got = *calls[0].state;

  // Bytewise: the patterns make NaNs of some floats.
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
  // The list comes to 35 + 16 + 3 = 54 words, the same ones the first four spans cover. A method
  // that a renderer starts to read belongs both here and in the spans.
  std::vector<uint32_t> methods;
  for (uint32_t m = 0x300; m <= 0x388; m += 4) methods.push_back(m);
  for (uint32_t m = 0xA60; m <= 0xA9C; m += 4) methods.push_back(m);
  for (uint32_t m : {0x1E20u, 0x1E24u, 0x17CCu}) methods.push_back(m);
  for (uint32_t m : methods) EXPECT_EQ(got.Method(m), s.Method(m)) << std::hex << m;
  // In order: view, projection, the four texture transforms and world 0. The other transforms were
  // filled too but are not compared.
  for (unsigned t : {2u, 3u, 16u, 17u, 18u, 19u, 256u}) {
    EXPECT_TRUE(same(got.transforms[t], s.transforms[t])) << "transform " << t;
  }
  EXPECT_EQ(got.render_states, s.render_states);
  EXPECT_EQ(got.texture_states, s.texture_states);
  EXPECT_EQ(got.base_vertex, s.base_vertex);
  EXPECT_EQ(got.vs_handle, s.vs_handle);
  EXPECT_TRUE(same(got.constants, s.constants));
  EXPECT_EQ(got.constants_epoch, s.constants_epoch);
  EXPECT_TRUE(same(got.ps_constants, s.ps_constants));
  EXPECT_TRUE(same(got.viewport, s.viewport));
  EXPECT_EQ(got.scissor_count, s.scissor_count);
  EXPECT_TRUE(same(got.scissors, s.scissors));
  EXPECT_TRUE(same(got.material, s.material));
  EXPECT_TRUE(same(got.lights, s.lights));
  EXPECT_EQ(got.light_mask, s.light_mask);
  EXPECT_EQ(got.screen_offset, s.screen_offset);
  EXPECT_EQ(got.z_scale, s.z_scale);
}

}  // namespace
}  // namespace rectest
