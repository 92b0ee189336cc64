/*
 * Exercises creating and binding shaders and setting vertex constants through the replaced
 * routines. Tests write a declaration, program or constant block to guest memory and pass its
 * address in; creation parses vertex tokens into a host object kept in a table under its handle,
 * and binding looks that handle up. Pixel shaders instead have their definition read from guest
 * memory at bind time and copied into the method mirror. The constants epoch, a counter in the
 * captured state, tells whether a call counted as a change.
 */
#include <bit>
#include <vector>

#include "runtime/kernel/memory.h"
#include "tests/gpu-state/d3d_fixture.h"

D3D_HOOK(000EC050);  // create vertex shader
D3D_HOOK(000EC780);  // set vertex shader
D3D_HOOK(000EC190);  // one constant: register in ecx, data in edx
D3D_HOOK(000EC1F0);  // four constants
D3D_HOOK(000EC2A0);  // constants by word count (one stack argument)
D3D_HOOK(000EC450);  // load vertex shader (not supported)
D3D_HOOK(000F5800);  // set pixel shader

namespace d3dtest {
namespace {

using namespace d3d::guest_data;

class ShaderHooks : public D3dTest {
 protected:
  uint32_t Words(const std::vector<uint32_t>& words) {
    const uint32_t at = Data(4 * static_cast<uint32_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i) guest::Write32(at + 4 * i, words[i]);
    return at;
  }
  uint32_t Create(uint32_t declaration, uint32_t program) {
    const uint32_t out = Data(4);
    EXPECT_EQ(CallStdcall(&sub_000EC050, {declaration, program, out, 0}), 0u);
    return guest::Read32(out);
  }
  uint32_t Constants(uint32_t count, float from) {
    const uint32_t at = Data(16 * count);
    for (uint32_t i = 0; i < 4 * count; ++i) guest::WriteF32(at + 4 * i, from + i);
    return at;
  }
  void CallRegisters(X86Function fn, uint32_t reg, uint32_t data,
                     std::initializer_list<uint32_t> stack = {}) {
    guest::Registers regs;
    regs.ecx = reg;
    regs.edx = data;
    CallStdcall(fn, stack, regs);
  }
};

constexpr uint32_t kEnd = 0xFFFFFFFF;
uint32_t Stream(uint32_t s) {
  return 0x20000000 | s;
}
uint32_t Reg(uint32_t r, uint32_t type) {
  return 0x40000000 | (type << 16) | r;
}

// The program's first word 0x32078 splits into count 3 and type 0x2078. At four words per
// instruction, 12 are read, 100 to 111, and the thirteenth is left out. Bit 0 of the handle marks
// a shader; clearing it gives the guest block's address.
TEST_F(ShaderHooks, CreationParsesTheDeclarationAndReadsTheProgram) {
  const uint32_t declaration =
      Words({Stream(0), Reg(0, 0x32), Reg(3, 0x40), Stream(1), Reg(7, 0x22), kEnd});
  std::vector<uint32_t> program = {0x32078};
  for (uint32_t i = 0; i < 13; ++i) program.push_back(100 + i);  // one word too many
  const uint32_t handle = Create(declaration, Words(program));

  ASSERT_EQ(handle & 1, 1u);
  ASSERT_TRUE(d3d::g_vs.count(handle));
  const gpu::VertexShader& vs = *d3d::g_vs[handle];
  EXPECT_EQ(vs.handle, handle);
  EXPECT_EQ(vs.declaration.size(), 6u);
  EXPECT_EQ(vs.type, 0x2078u);
  ASSERT_EQ(vs.program.size(), 12u);
  EXPECT_EQ(vs.program.front(), 100u);
  EXPECT_EQ(vs.program.back(), 111u);
  EXPECT_EQ(vs.inputs[3].offset, 12u);
  EXPECT_EQ(vs.strides[0], 16u);
  EXPECT_EQ(vs.program_hash, 0u);
  EXPECT_EQ(guest::Read32(handle & ~1u), 0u);  // the zeroed guest block behind the handle
}

TEST_F(ShaderHooks, DeclarationWithoutAnEndKeepsExactly1024Tokens) {
  const uint32_t declaration = Words(std::vector<uint32_t>(1100, 0));
  const uint32_t handle = Create(declaration, 0);
  EXPECT_EQ(d3d::g_vs[handle]->declaration.size(), 1024u);
  EXPECT_TRUE(d3d::g_vs[handle]->program.empty());
  EXPECT_EQ(d3d::g_vs[handle]->type, 0u);
}

TEST_F(ShaderHooks, DeclarationRunningIntoTheWindowEndStopsThere) {
  // The last two words of the guest space, then nothing.
  const uint32_t at = 0xFFFFFFF8;
  mem::Commit(0xFFFFF000, 0x1000);
  guest::Write32(at, Stream(0));
  guest::Write32(at + 4, Reg(0, 0x32));
  const uint32_t handle = Create(at, 0);
  EXPECT_EQ(d3d::g_vs[handle]->declaration.size(), 2u);
  EXPECT_NE(harness::LogText().find("d3d: vertex declaration"), std::string::npos);
}

// The four-byte handle would not fit in the two bytes left, so no shader may be registered that
// the guest could not name.
TEST_F(ShaderHooks, HandleDestinationPastTheWindowIsRefused) {
  const size_t before = d3d::g_vs.size();
  EXPECT_EQ(CallStdcall(&sub_000EC050, {0, 0, 0xFFFFFFFE, 0}), 0u);
  EXPECT_EQ(d3d::g_vs.size(), before);
  EXPECT_NE(harness::LogText().find("d3d: vertex shader handle"), std::string::npos);
}

// 0x84000060 declares two constants from register 0x60. The words 1 to 8 are copied as raw bits,
// not converted, hence the bit casts. The epoch moves once for the whole bind, not once per
// register.
TEST_F(ShaderHooks, BindingCopiesDeclaredConstantsAndTellsTheLibrary) {
  const uint32_t declaration = Words({0x84000060, 1, 2, 3, 4, 5, 6, 7, 8, kEnd});
  const uint32_t handle = Create(declaration, 0);
  const uint64_t epoch = state().constants_epoch;
  EXPECT_EQ(CallStdcall(&sub_000EC780, {handle}), 0u);
  EXPECT_EQ(state().vs_handle, handle);
  EXPECT_EQ(state().vs, d3d::g_vs[handle]);
  EXPECT_EQ(guest::Read32(kVertexProgram), handle & ~1u);
  EXPECT_EQ(state().constants[0x60][0], std::bit_cast<float>(1u));
  EXPECT_EQ(state().constants[0x61][3], std::bit_cast<float>(8u));
  EXPECT_EQ(state().constants_epoch, epoch + 1);
}

// An odd handle counts as a shader even when unknown, so the library's word gets it with bit 0
// cleared. The even 0x152 does not: that word keeps its earlier value, though the captured handle
// still changes.
TEST_F(ShaderHooks, UnknownHandleAndFormatCodesLeaveNoShader) {
  CallStdcall(&sub_000EC780, {0x12345671});
  EXPECT_FALSE(state().vs);
  EXPECT_EQ(state().vs_handle, 0x12345671u);
  EXPECT_EQ(guest::Read32(kVertexProgram), 0x12345670u);

  CallStdcall(&sub_000EC780, {0x152});  // a flexible-vertex-format code
  EXPECT_FALSE(state().vs);
  EXPECT_EQ(state().vs_handle, 0x152u);
  EXPECT_EQ(guest::Read32(kVertexProgram), 0x12345670u);
}

// 191 is the last register. At 190 the four-constant setter keeps the two that fit and drops the
// rest. The setters differ out of range: the single one leaves the epoch alone at 192, while the
// four-constant one still advances it at 200.
TEST_F(ShaderHooks, ConstantSettersRespectTheLastRegister) {
  const uint64_t epoch = state().constants_epoch;
  CallRegisters(&sub_000EC190, 191, Constants(1, 1));
  EXPECT_EQ(state().constants[191], (gpu::Vec4{1, 2, 3, 4}));
  EXPECT_EQ(state().constants_epoch, epoch + 1);
  CallRegisters(&sub_000EC190, 192, Constants(1, 1));
  EXPECT_EQ(state().constants_epoch, epoch + 1);

  CallRegisters(&sub_000EC1F0, 190, Constants(4, 10));
  EXPECT_EQ(state().constants[190], (gpu::Vec4{10, 11, 12, 13}));
  EXPECT_EQ(state().constants[191], (gpu::Vec4{14, 15, 16, 17}));
  EXPECT_EQ(state().constants[189], gpu::Vec4{});
  EXPECT_EQ(state().constants_epoch, epoch + 2);
  CallRegisters(&sub_000EC1F0, 200, Constants(4, 10));
  EXPECT_EQ(state().constants_epoch, epoch + 3);
}

// The word count is divided by four and the rest dropped: 7 words set one register, 3 set none yet
// still advance the epoch. 16 words from 190 would reach 193 and are clipped.
TEST_F(ShaderHooks, ConstantsByWordCountTakeWholeRegisters) {
  const uint64_t epoch = state().constants_epoch;
  CallRegisters(&sub_000EC2A0, 4, Constants(2, 1), {7});
  EXPECT_EQ(state().constants[4], (gpu::Vec4{1, 2, 3, 4}));
  EXPECT_EQ(state().constants[5], gpu::Vec4{});
  CallRegisters(&sub_000EC2A0, 6, Constants(1, 1), {3});
  EXPECT_EQ(state().constants[6], gpu::Vec4{});
  EXPECT_EQ(state().constants_epoch, epoch + 2);
  CallRegisters(&sub_000EC2A0, 190, Constants(4, 1), {16});  // stops at 191
  EXPECT_EQ(state().constants[191], (gpu::Vec4{5, 6, 7, 8}));
}

TEST_F(ShaderHooks, LoadingAProgramIsInert) {
  const gpu::State before = state();
  EXPECT_EQ(CallStdcall(&sub_000EC450, {0x1001, 5}), 0u);
  EXPECT_EQ(state().constants_epoch, before.constants_epoch);
}

// Builds a pixel shader as the guest holds it: the handle's block points, at offset 8, to 60
// definition words. Word i holds 0x100 + i, so a value found in the mirror names the word it came
// from.
class PixelShaderHook : public ShaderHooks {
 protected:
  void SetUp() override {
    ShaderHooks::SetUp();
    definition_ = Data(240);
    for (uint32_t i = 0; i < 60; ++i) guest::Write32(definition_ + 4 * i, 0x100 + i);
    handle_ = Data(16);
    guest::Write32(handle_ + 8, definition_);
  }
  uint32_t definition_ = 0, handle_ = 0;
};

// Words land in runs of methods: 0xADC is 31 methods past 0xA60, so it gets word 10 + 31 = 41,
// value 0x129. Word 54 is render state 136, which also has a guest shadow word.
TEST_F(PixelShaderHook, DefinitionWordsReachTheMirror) {
  CallStdcall(&sub_000F5800, {handle_});
  ASSERT_TRUE(state().ps);
  EXPECT_EQ(state().ps->handle, handle_);
  EXPECT_EQ(state().Method(0x260), 0x100u);
  EXPECT_EQ(state().Method(0x27C), 0x107u);
  EXPECT_EQ(state().Method(0x288), 0x108u);
  EXPECT_EQ(state().Method(0x28C), 0x109u);
  EXPECT_EQ(state().Method(0xA60), 0x10Au);
  EXPECT_EQ(state().Method(0xADC), 0x129u);
  EXPECT_EQ(state().Method(0x17F8), 0x12Au);
  EXPECT_EQ(state().Method(0x1E24), 0x12Cu);
  EXPECT_EQ(state().Method(0x1E5C), 0x134u);
  EXPECT_EQ(state().Method(0x1E60), 0x135u);
  EXPECT_EQ(state().render_states[136], 0x136u);
  EXPECT_EQ(guest::Read32(0xFA770), 0x136u);
  EXPECT_EQ(state().Method(0x1E74), 0x137u);
  EXPECT_EQ(state().Method(0x1E78), 0x138u);
  EXPECT_EQ(state().Method(0x1E64), 0u);  // words 57 to 59 stay in the shader
}

// A bound shader object is not edited in place: code holding the first one still sees the old word
// 20, 0x114. Word 10 sits at 0xA60, so word 20 lands at 0xA60 + 40 = 0xA88.
TEST_F(PixelShaderHook, ChangedDefinitionMakesANewObject) {
  CallStdcall(&sub_000F5800, {handle_});
  const auto first = state().ps;
  CallStdcall(&sub_000F5800, {handle_});
  EXPECT_EQ(state().ps, first);  // unchanged: the same object

  guest::Write32(definition_ + 4 * 20, 0xDEAD);
  CallStdcall(&sub_000F5800, {handle_});
  ASSERT_TRUE(state().ps);
  EXPECT_NE(state().ps, first);
  EXPECT_EQ(state().ps->def[20], 0xDEADu);
  EXPECT_EQ(first->def[20], 0x100u + 20);
  EXPECT_EQ(state().Method(0xA80 + 8), 0xDEADu);
}

// Unbinding drops the shader but leaves the mirror. An object put in the table under a handle is
// bound itself, and its word 0 replaces the old 0x100 with 77.
TEST_F(PixelShaderHook, HandleZeroUnbindsAndKnownShadersAreUsedAsTheyAre) {
  CallStdcall(&sub_000F5800, {handle_});
  CallStdcall(&sub_000F5800, {0});
  EXPECT_FALSE(state().ps);
  EXPECT_EQ(state().Method(0x260), 0x100u);  // the mirror keeps the last definition

  auto made = std::make_shared<gpu::PixelShader>();
  made->handle = 0x5000;
  made->def[0] = 77;
  d3d::g_ps[0x5000] = made;
  CallStdcall(&sub_000F5800, {0x5000});
  EXPECT_EQ(state().ps, made);
  EXPECT_EQ(state().Method(0x260), 77u);
}

}  // namespace
}  // namespace d3dtest
