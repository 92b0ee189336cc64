/*
 * Checks how bound streams, a vertex format and indices become the vertex and index data of a
 * draw. The fixture lays out guest buffers and headers, fills state_ and runs gpu::Assemble into
 * out_, which the tests compare with values worked out by hand. Results either point straight into
 * guest memory, gather the few vertices that widely spread indices use, or hold elements converted
 * to floats on the CPU. The last tests call the format decoder, index scan and element converter
 * directly. state_ and out_ persist between runs within a test.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/assembly/element_convert.h"
#include "runtime/gpu/assembly/primitives.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/guest_test.h"

namespace {

constexpr uint32_t kFvfPosition = 0x002;  // three floats, 12 bytes

class Assembly : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    next_ = Scratch();
  }
  uint32_t Alloc(uint32_t bytes) {
    const uint32_t at = next_;
    // Rounds up to 16 bytes, so a 20-byte header takes 32 and the next block stays aligned
    // relative to the first.
    next_ += (bytes + 15) & ~15u;
    return at;
  }
  // Binds a vertex buffer of `bytes` bytes of counting data to stream `n`.
  uint32_t Bind(unsigned n, uint32_t bytes, uint32_t stride = 0) {
    const uint32_t data = Alloc(bytes);
    for (uint32_t i = 0; i < bytes; ++i) guest::Write8(data + i, static_cast<uint8_t>(i * 7));
    const uint32_t header = Alloc(20);
    WriteTable(header, {0x10001, data, 0, 0, 0});
    // A stride of 0 leaves the stride to the vertex format or shader: the position-only tests
    // expect 12 this way.
    state_.streams[n] = {header, stride};
    return data;
  }
  // A program-handle shader with the given inputs.
  gpu::VertexShader& Program(uint32_t stride0, uint32_t stride1 = 0) {
    // state_ owns the shader, so a reference from an earlier call must not be used after this
    // replaces it.
    state_.vs = std::make_shared<gpu::VertexShader>();
    state_.vs_handle = 0x1001;
    state_.vs->strides[0] = stride0;
    state_.vs->strides[1] = stride1;
    return *state_.vs;
  }
  bool Run(unsigned type, unsigned start, unsigned count, const std::vector<uint16_t>& indices) {
    // Keep the copy in the fixture: out_.indices may point into it after Run returns, so a local
    // would dangle.
    indices_ = indices;
    return gpu::Assemble(
        state_, type, start, count,
        indices_.empty() ? nullptr : reinterpret_cast<const unsigned char*>(indices_.data()), out_);
  }
  std::vector<uint32_t> Indices32() const { return {out_.indices32.begin(), out_.indices32.end()}; }

  gpu::State state_;
  gpu::Assembled out_;
  std::vector<uint16_t> indices_;
  uint32_t next_ = 0;
};

// Indices 5 to 1000 span 996 vertices. The stream starts at vertex 5, and the bias of -5 maps
// index 5 to its first vertex, so the caller's 16-bit indices are used untouched.
TEST_F(Assembly, DenseIndicesAreDrawnFromGuestMemoryWithABias) {
  state_.vs_handle = kFvfPosition;
  const uint32_t data = Bind(0, 1001 * 12);
  ASSERT_TRUE(Run(gpu::kTriangles, 0, 3, {1000, 5, 9}));
  EXPECT_EQ(out_.stream_count, 1u);
  EXPECT_EQ(out_.streams[0].data, guest::Host(data + 5 * 12));
  EXPECT_EQ(out_.streams[0].size, 996u * 12);
  EXPECT_EQ(out_.streams[0].stride, 12u);
  EXPECT_EQ(out_.vertices, 996u);
  EXPECT_EQ(out_.index_bias, -5);
  EXPECT_EQ(out_.indices, indices_.data());
  EXPECT_EQ(out_.indices16, 1);
  EXPECT_EQ(out_.index_count, 3u);
  EXPECT_EQ(out_.topology, gpu::kTopologyTriangles);
  EXPECT_EQ(out_.input_mask, 1u);
  EXPECT_EQ(out_.elements[0].format, 6);  // R32G32B32_FLOAT
  EXPECT_EQ(out_.elements[0].stream, 0);
}

// Adding base vertex 2 to 5000, 5 and 9 selects vertices 5002, 7 and 11. They are packed in index
// order, not sorted, so the draw needs no indices.
TEST_F(Assembly, SparseIndicesGatherTheUsedVerticesInOrder) {
  state_.vs_handle = kFvfPosition;
  state_.base_vertex = 2;
  const uint32_t data = Bind(0, 5003 * 12);
  ASSERT_TRUE(Run(gpu::kTriangles, 0, 3, {5000, 5, 9}));
  EXPECT_EQ(out_.vertices, 3u);
  EXPECT_EQ(out_.indices, nullptr);
  EXPECT_EQ(out_.vertex_count, 3u);
  ASSERT_EQ(out_.streams[0].size, 36u);
  const uint8_t* gathered = out_.streams[0].data;
  EXPECT_EQ(gathered, out_.gathered[0].data());
  EXPECT_EQ(std::memcmp(gathered, guest::Host(data + 5002 * 12), 12), 0);
  EXPECT_EQ(std::memcmp(gathered + 12, guest::Host(data + 7 * 12), 12), 0);
  EXPECT_EQ(std::memcmp(gathered + 24, guest::Host(data + 11 * 12), 12), 0);
}

// The start vertex moves the stream pointer, so the rebuilt indices count from 0. Five vertices
// give three triangles around vertex 0, nine indices in all.
TEST_F(Assembly, FanIsRebuiltIntoTriangles) {
  state_.vs_handle = kFvfPosition;
  const uint32_t data = Bind(0, 20 * 12);
  ASSERT_TRUE(Run(gpu::kTriangleFan, 2, 5, {}));
  EXPECT_EQ(Indices32(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
  EXPECT_EQ(out_.indices, out_.indices32.data());
  EXPECT_EQ(out_.indices16, 0);
  EXPECT_EQ(out_.index_count, 9u);
  EXPECT_EQ(out_.streams[0].data, guest::Host(data + 2 * 12));
  EXPECT_EQ(out_.vertices, 5u);
}

TEST_F(Assembly, RebuiltListsDropIncompletePrimitives) {
  state_.vs_handle = kFvfPosition;
  Bind(0, 20 * 12);
  struct Case {
    unsigned type, count;
    std::vector<uint32_t> indices;
  };
  // Six vertices hold one whole quad and two leftovers. A two-point loop is a single segment,
  // while three points add the closing 2, 0. The fifth vertex of a quad strip has no partner and
  // is dropped.
  const Case cases[] = {
      {gpu::kQuads, 6, {0, 1, 2, 0, 2, 3}},    {gpu::kLineLoop, 2, {0, 1}},
      {gpu::kLineLoop, 3, {0, 1, 1, 2, 2, 0}}, {gpu::kQuadStrip, 5, {0, 1, 2, 1, 3, 2}},
      {gpu::kPolygon, 4, {0, 1, 2, 0, 2, 3}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Run(c.type, 0, c.count, {})) << "type " << c.type;
    EXPECT_EQ(Indices32(), c.indices) << "type " << c.type;
  }
  // Two vertices make no triangle. out_ still holds the previous case's result, so the zero count
  // shows that a refused draw clears it.
  EXPECT_FALSE(Run(gpu::kTriangleFan, 0, 2, {}));
  EXPECT_EQ(out_.index_count, 0u);
}

// The lowest index is 10, so 30, 10, 20, 12 become 20, 0, 10, 2 before the fan is split around its
// first entry. Vertices 10 to 30 are 21 in number.
TEST_F(Assembly, IndexedFanUsesIndicesRelativeToTheLowest) {
  state_.vs_handle = kFvfPosition;
  Bind(0, 40 * 12);
  ASSERT_TRUE(Run(gpu::kTriangleFan, 0, 4, {30, 10, 20, 12}));
  EXPECT_EQ(Indices32(), (std::vector<uint32_t>{20, 0, 10, 20, 10, 2}));
  EXPECT_EQ(out_.vertices, 21u);
}

TEST_F(Assembly, StripsPassThroughOnTheDirectPath) {
  state_.vs_handle = kFvfPosition;
  Bind(0, 20 * 12);
  ASSERT_TRUE(Run(gpu::kTriangleStrip, 0, 4, {}));
  EXPECT_EQ(out_.strip, 1);
  EXPECT_EQ(out_.vertex_count, 4u);
  EXPECT_EQ(out_.indices, nullptr);
  // One vertex cannot form a line, so the draw is refused.
  EXPECT_FALSE(Run(gpu::kLineStrip, 0, 1, {}));
  EXPECT_EQ(out_.vertex_count, 0u);  // reset form
}

TEST_F(Assembly, LayoutsThatCannotBeReadDirectlyAreConvertedOnTheCpu) {
  struct Case {
    uint32_t type, offset, stride;
  };
  // Three shorts packed in 6 bytes, a float at an offset that is not a multiple of four, and a
  // stride of 65538 bytes that is not a multiple of four either.
  for (const Case c : {Case{0x35, 0, 6}, Case{0x12, 2, 8}, Case{0x42, 0, 0x10002}}) {
    gpu::VertexShader& vs = Program(c.stride);
    vs.inputs[0] = {0, c.offset, c.type};
    const uint32_t data = Bind(0, 4 * c.stride + 16, c.stride);
    ASSERT_TRUE(Run(gpu::kTriangleStrip, 0, 4, {})) << std::hex << c.type;
    EXPECT_EQ(out_.elements[0].format, gpu::kFormatFloat4);
    EXPECT_EQ(out_.stream_count, 1u);
    EXPECT_EQ(out_.streams[0].stride, 16u);
    EXPECT_EQ(out_.conversions, 0u);
    // The CPU path expands strips into lists. The second triangle is 2, 1, 3 rather than 1, 2, 3,
    // which keeps its winding the same as the first.
    EXPECT_EQ(Indices32(), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(out_.strip, 0);
    if (c.type == 0x12) {
      float expected;
      // Vertex 3 starts at byte 24 and its float at 26. Each converted vertex takes four floats,
      // so its x is entry 12 and its w, absent from the source, is filled with 1.
      std::memcpy(&expected, guest::Host(data + c.stride * 3 + 2), 4);
      EXPECT_EQ(out_.converted[4 * 3], expected);
      EXPECT_EQ(out_.converted[4 * 3 + 3], 1.0f);
    }
  }
}

TEST_F(Assembly, CpuPathRebuildsEveryPrimitiveType) {
  gpu::VertexShader& vs = Program(6);
  // Three shorts per vertex force the CPU path for each case below.
  vs.inputs[0] = {0, 0, 0x35};
  Bind(0, 20 * 6, 6);
  struct Case {
    unsigned type, count;
    std::vector<uint32_t> indices;
  };
  // Odd counts leave a remainder: five line vertices give two lines, seven triangle vertices give
  // two triangles. Strips swap two vertices in every second triangle to keep the winding.
  const Case cases[] = {
      {gpu::kPoints, 3, {0, 1, 2}},
      {gpu::kLines, 5, {0, 1, 2, 3}},
      {gpu::kLineStrip, 3, {0, 1, 1, 2}},
      {gpu::kTriangles, 7, {0, 1, 2, 3, 4, 5}},
      {gpu::kTriangleStrip, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
      {gpu::kQuadStrip, 6, {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Run(c.type, 0, c.count, {})) << "type " << c.type;
    EXPECT_EQ(Indices32(), c.indices) << "type " << c.type;
  }
}

TEST_F(Assembly, CpuPathConvertsEveryFedRegister) {
  gpu::VertexShader& vs = Program(6, 4);
  vs.inputs[0] = {0, 0, 0x35};  // three shorts, stride 6
  vs.inputs[3] = {1, 0, 0x40};  // a colour on stream 1
  const uint32_t shorts = Bind(0, 64, 6);
  const uint32_t colors = Bind(1, 64);
  const int16_t s[3] = {1, -2, 3};
  // Vertex 1 starts one stride in: byte 6 of the shorts, byte 4 of the colours.
  std::memcpy(guest::Host(shorts + 6), s, 6);
  WriteTable(colors + 4, {0x40302010});
  ASSERT_TRUE(Run(gpu::kPoints, 0, 2, {}));
  // Registers 0 and 3 set bits 0 and 3. Each takes 16 bytes of the converted vertex in register
  // order, so register 3 lands at offset 16 and the stride is 32.
  EXPECT_EQ(out_.input_mask, 0x9u);
  EXPECT_EQ(out_.streams[0].stride, 32u);
  EXPECT_EQ(out_.elements[3].offset, 16u);
  ASSERT_EQ(out_.converted.size(), 2u * 2 * 4);
  // Two registers of four floats make eight floats per vertex, so vertex 1 starts at entry 8.
  const float* v1 = out_.converted.data() + 8;
  EXPECT_EQ(std::vector<float>(v1, v1 + 4), (std::vector<float>{1, -2, 3, 1}));
  // The colour is stored as bytes 10, 20, 30, 40 in blue, green, red, alpha order, and comes out
  // as red, green, blue, alpha.
  EXPECT_EQ(std::vector<float>(v1 + 4, v1 + 8),
            (std::vector<float>{0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0x40 / 255.0f}));
  EXPECT_EQ(Indices32(), (std::vector<uint32_t>{0, 1}));
}

// Three vertices of four floats give 12 entries instead of thousands. Unlike the direct gathering
// path, this one writes out the indices 0, 1, 2.
TEST_F(Assembly, SparseIndicesOnTheCpuPathConvertOnlyTheUsedVertices) {
  gpu::VertexShader& vs = Program(6);
  vs.inputs[0] = {0, 0, 0x35};
  Bind(0, 5001 * 6, 6);
  ASSERT_TRUE(Run(gpu::kTriangles, 0, 3, {5000, 5, 9}));
  EXPECT_EQ(out_.vertices, 3u);
  EXPECT_EQ(out_.converted.size(), 12u);
  EXPECT_EQ(Indices32(), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(Assembly, NothingToDraw) {
  state_.vs_handle = kFvfPosition;
  EXPECT_FALSE(Run(gpu::kTriangles, 0, 3, {}));  // no stream bound
  Bind(0, 64);
  EXPECT_FALSE(Run(0, 0, 3, {}));
  EXPECT_FALSE(Run(11, 0, 3, {}));
  EXPECT_FALSE(Run(gpu::kTriangles, 0, 0, {}));
  // state_.vs is still null here, so the handle has no shader behind it.
  state_.vs_handle = 0x1001;  // a program handle never created
  EXPECT_FALSE(Run(gpu::kTriangles, 0, 3, {}));
  EXPECT_EQ(out_.topology, gpu::kTopologyTriangles);
  EXPECT_EQ(out_.stream_count, 0u);
}

// A transformed position is four floats, so the colour follows at byte 16 and the vertex takes 20
// bytes.
TEST_F(Assembly, PretransformedFormatIsReported) {
  state_.vs_handle = 0x004 | 0x040;  // transformed position and a colour
  Bind(0, 64);
  ASSERT_TRUE(Run(gpu::kPoints, 0, 2, {}));
  EXPECT_EQ(out_.pretransformed, 1);
  EXPECT_EQ(out_.streams[0].stride, 20u);
  EXPECT_EQ(out_.elements[3].offset, 16u);
  EXPECT_EQ(out_.elements[3].format, 87);  // B8G8R8A8_UNORM
}

TEST_F(Assembly, StreamRunningPastTheWindowIsRefused) {
  state_.vs_handle = kFvfPosition;
  const uint32_t header = Alloc(20);
  WriteTable(header, {0x10001, 0xFFFFF000, 0, 0, 0});
  state_.streams[0] = {header, 0};
  // The first vertex lies 0x10000000 * 12 = 0xC0000000 bytes past the data address. A 32-bit sum
  // would wrap to 0xBFFFF000 and look like a valid address, so the range must be refused before it
  // is read.
  EXPECT_FALSE(Run(gpu::kTriangles, 0x10000000, 3, {}));
  EXPECT_EQ(out_.stream_count, 0u);
  EXPECT_NE(harness::LogText().find("vertex: stream: guest range FFFFF000"), std::string::npos);
}

TEST(FlexibleVertexFormat, PositionNormalDiffuseAndTwoTextureSets) {
  gpu::VertexShader vs;
  // Position 12, normal 12, diffuse 4 and two texture sets of 8 bytes each add up to 44.
  EXPECT_EQ(gpu::FvfInputs(0x002 | 0x010 | 0x040 | 0x200, vs), 44u);
  const unsigned regs[] = {0, 2, 3, 9, 10};
  const uint32_t offsets[] = {0, 12, 24, 28, 36};
  const uint32_t types[] = {0x32, 0x32, 0x40, 0x22, 0x22};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(vs.inputs[regs[i]].stream, 0u);
    EXPECT_EQ(vs.inputs[regs[i]].offset, offsets[i]) << "register " << regs[i];
    EXPECT_EQ(vs.inputs[regs[i]].type, types[i]) << "register " << regs[i];
  }
  // A register the format does not feed is marked with kNoStream, since stream 0 is a real stream.
  EXPECT_EQ(vs.inputs[1].stream, gpu::kNoStream);
  EXPECT_EQ(vs.strides[0], 44u);
  EXPECT_EQ(vs.strides[1], 0u);
}

TEST(FlexibleVertexFormat, BlendWeightsPointSizeSpecularAndTextureTypes) {
  gpu::VertexShader vs;
  // Position with two blend weights, point size, specular, three texture sets
  // of types float1, float3, float4.
  const unsigned fvf = 0x008 | 0x020 | 0x080 | 0x300 | (3u << 16) | (1u << 18) | (2u << 20);
  EXPECT_EQ(gpu::FvfInputs(fvf, vs), 12u + 8 + 4 + 4 + 4 + 12 + 16);
  EXPECT_EQ(vs.inputs[1].type, 0x22u);
  EXPECT_EQ(vs.inputs[1].offset, 12u);
  // Point size comes before specular in memory, although its register number is higher. The
  // texture sets then start at 28, 32 and 44.
  EXPECT_EQ(vs.inputs[6].offset, 20u);
  EXPECT_EQ(vs.inputs[4].offset, 24u);
  EXPECT_EQ(vs.inputs[9].type, 0x12u);
  EXPECT_EQ(vs.inputs[10].type, 0x32u);
  EXPECT_EQ(vs.inputs[11].type, 0x42u);
  EXPECT_EQ(vs.inputs[11].offset, 44u);
}

}  // namespace

namespace {

TEST(IndexRange, LanesAndTailBothCount) {
  // 37 entries are two blocks of sixteen and a tail of five, entries 32 to 36.
  std::vector<uint16_t> v(37, 500);
  v[3] = 7;       // in the sixteen-lane part
  v[35] = 60000;  // in the tail
  uint32_t lo = 0, hi = 0;
  gpu::IndexRange(reinterpret_cast<const unsigned char*>(v.data()), 37, lo, hi);
  // lo went in as 0, so reading 7 also shows that the results are overwritten rather than merged
  // with earlier values.
  EXPECT_EQ(lo, 7u);
  EXPECT_EQ(hi, 60000u);
  v[35] = 500;
  // 0xFFFF must compare as unsigned; as a signed value it would be -1 and become the minimum.
  v[20] = 0xFFFF;
  v[36] = 0;
  gpu::IndexRange(reinterpret_cast<const unsigned char*>(v.data()), 37, lo, hi);
  EXPECT_EQ(lo, 0u);
  EXPECT_EQ(hi, 0xFFFFu);
}

TEST(ElementConversion, EveryEncoding) {
  struct Case {
    uint32_t type;
    std::vector<uint8_t> bytes;
    std::array<float, 4> expected;
  };
  auto f32 = [](std::initializer_list<float> values) {
    std::vector<uint8_t> b(4 * values.size());
    std::memcpy(b.data(), values.begin(), b.size());
    return b;
  };
  // x = -1 (11 bits), y = 1023, z = -512 (10 bits, clamped to -1).
  const uint32_t packed = (0x7FFu) | (1023u << 11) | (0x200u << 22);
  std::vector<uint8_t> packed_bytes(4);
  std::memcpy(packed_bytes.data(), &packed, 4);
  // Components absent from the source become 0, or 1 for w. The short -32768 gives exactly -1,
  // type 0x72 puts its third float in w, and type 0x13 ignores its bytes and yields the defaults.
  const Case cases[] = {
      {0x40, {0x00, 0xFF, 0x33, 0x66}, {0x33 / 255.0f, 1.0f, 0.0f, 0x66 / 255.0f}},
      {0x21, {0x00, 0x80, 0xFF, 0x7F}, {-1.0f, 1.0f, 0.0f, 1.0f}},
      {0x32, f32({1.5f, -2.0f, 3.0f}), {1.5f, -2.0f, 3.0f, 1.0f}},
      {0x24, {0xFF, 0x00}, {1.0f, 0.0f, 0.0f, 1.0f}},
      {0x15, {0xFE, 0xFF}, {-2.0f, 0.0f, 0.0f, 1.0f}},
      {0x16, packed_bytes, {-1.0f / 1023.0f, 1.0f, -1.0f, 1.0f}},
      {0x72, f32({4.0f, 5.0f, 2.0f}), {4.0f, 5.0f, 0.0f, 2.0f}},
      {0x13, {1, 2, 3, 4}, {0.0f, 0.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    float out[4];
    gpu::ConvertElement(c.type, c.bytes.data(), out);
    // The comparison is exact, so a conversion that rounds differently by one bit fails.
    EXPECT_EQ((std::array<float, 4>{out[0], out[1], out[2], out[3]}), c.expected)
        << "type " << std::hex << c.type;
  }
}

}  // namespace
