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

size_t OffsetIn(const gpu::State& s, const void* field) {
  return static_cast<const char*>(field) - reinterpret_cast<const char*>(&s);
}

std::vector<CmdKind> Kinds(const gpu::recorder::Batch& b) {
  std::vector<CmdKind> kinds;
  for (const Cmd& c : b.commands) kinds.push_back(c.kind);
  return kinds;
}

std::vector<DeltaHeader> Records(const gpu::recorder::Batch& b, const Cmd& c) {
  std::vector<DeltaHeader> out;
  for (uint32_t at = 0; at < c.data_length;) {
    DeltaHeader h;
    std::memcpy(&h, b.data.data() + c.data_offset + at, sizeof(h));
    out.push_back(h);
    at += sizeof(h) + h.length;
  }
  return out;
}

using Deltas = RecorderTest;

TEST_F(Deltas, RangesCoverTheElevenSpansWithoutShaders) {
  const auto& ranges = gpu::recorder::StateRanges();
  ASSERT_EQ(ranges.size(), 11u);
  EXPECT_EQ(ranges[0].length, 35u * 4);
  EXPECT_EQ(ranges[1].length, 16u * 4);
  EXPECT_EQ(ranges[2].length, 2u * 4);
  EXPECT_EQ(ranges[4].length, 16u);
  EXPECT_EQ(ranges[7].length, 128u);
  EXPECT_EQ(ranges[8].length, 256u);
  EXPECT_EQ(ranges[9].length, 64u);
  gpu::State s;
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
  EXPECT_NE(numbers[4], numbers[0]);
}

// One changed field sends the 64-byte block around it, or the whole tail of
// its span when it lies in the tail.
TEST_F(Deltas, OneChangeSendsItsBlockOrTail) {
  struct Case {
    const char* what;
    std::function<void(gpu::State&)> change;
    std::function<const void*(gpu::State&)> field;
    size_t block_in_span;  // where the record starts, relative to `field`'s span start
    uint32_t length;
  };
  const auto& ranges = gpu::recorder::StateRanges();
  gpu::State probe;
  const Case cases[] = {
      {"render state 20", [](gpu::State& s) { s.render_states[20] = 5; },
       [](gpu::State& s) { return &s.render_states[0]; }, 64, 64},
      {"method 0x384 in the tail of span 1", [](gpu::State& s) { s.Method(0x384) = 9; },
       [](gpu::State& s) { return &s.Method(0x300); }, 128, 12},
      {"method 0x1E24 (span 3 is all tail)", [](gpu::State& s) { s.Method(0x1E24) = 1; },
       [](gpu::State& s) { return &s.Method(0x1E20); }, 0, 8},
      {"base vertex", [](gpu::State& s) { s.base_vertex = 4; },
       [](gpu::State& s) { return &s.index_buffer; }, 0, 16},
      {"world matrix", [](gpu::State& s) { s.transforms[256][3] = 2.0f; },
       [](gpu::State& s) { return &s.transforms[256]; }, 0, 64},
      {"depth scale, in the tail of span 11", [](gpu::State& s) { s.z_scale = 1.0f; },
       [](gpu::State& s) { return &s.material; }, (68 + 8 * 104 + 12) / 64 * 64,
       (68 + 8 * 104 + 16) % 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    gpu::State s;
    rec().Draw(s, 5, 0, 3, nullptr);
    const size_t before = rec().current().commands.size();
    c.change(s);
    rec().Draw(s, 5, 0, 3, nullptr);
    const auto& batch = rec().current();
    ASSERT_EQ(batch.commands.size(), before + 2);
    const Cmd& cmd = batch.commands[before];
    ASSERT_EQ(cmd.kind, CmdKind::kState);
    EXPECT_EQ(cmd.data_length, sizeof(DeltaHeader) + c.length);
    const auto records = Records(batch, cmd);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].offset, OffsetIn(probe, c.field(probe)) + c.block_in_span);
    EXPECT_EQ(records[0].length, c.length);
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
  const Cmd bound = rec().current().commands[1];
  EXPECT_EQ(bound.kind, CmdKind::kState);
  EXPECT_EQ(bound.data_length, 0u);
  EXPECT_EQ(bound.vertex_shader, 0);
  EXPECT_EQ(bound.pixel_shader, -1);
  const auto* shader = s.vs.get();
  s.vs.reset();
  rec().Draw(s, 5, 0, 3, nullptr);
  const Cmd unbound = rec().current().commands[3];
  EXPECT_EQ(unbound.kind, CmdKind::kState);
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
  std::vector<gpu::State> sent;
  gpu::State s;
  auto shader = std::make_shared<gpu::PixelShader>();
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
    for (const auto& r : gpu::recorder::StateRanges()) {
      EXPECT_EQ(std::memcmp(got + r.offset, want + r.offset, r.length), 0) << r.offset;
    }
    EXPECT_EQ(calls[k].state->ps, sent[k].ps);
    EXPECT_EQ(calls[k].state->streams[2].stride, sent[k].streams[2].stride);
    // Resources arrive as snapshots of their headers.
    const uint32_t texture = sent[k].textures[1];
    EXPECT_EQ(calls[k].state->textures[1] != 0, texture != 0);
    if (texture != 0 && calls[k].name == "Draw") {
      uint8_t header[20];
      guest::ReadBytes(texture, header, 20);
      EXPECT_EQ(std::memcmp(calls[k].headers[1].data(), header, 20), 0);
    }
  }
}

}  // namespace
}  // namespace rectest
