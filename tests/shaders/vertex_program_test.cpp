/*
 * Assembles instructions with the builder, translates them to HLSL through VertexProgramHlsl and
 * looks for exact fragments of the result. The fragments show the generated scheme: the vector
 * unit's result goes into mr and the scalar unit's into ir, and masked copies then move them to
 * temporaries or outputs. Later tests cover where a program ends, the closing screen code and the
 * input declarations.
 */
#include <gtest/gtest.h>

#include "runtime/gpu/shaders/generate.h"
#include "tests/shaders/text_match.h"
#include "tests/shaders/vertex_program_builder.h"

namespace {

using namespace shaders_test;

enum { kMov = 1, kMad = 4, kDp4 = 7, kArl = 13 };
enum { kIluMov = 1, kRcp = 2, kRsq = 4 };

// Bit n of mask marks vertex input n as supplied. The final 0 gives each input conversion code 0,
// which copies it unchanged.
std::string Translate(std::initializer_list<Instr> instructions, unsigned short mask = 0) {
  return gpu::VertexProgramHlsl(Program(instructions), mask, 0);
}

TEST(VertexProgram, MadReadsAbsentDiffuseAsWhite) {
  Instr mad;
  mad.mac = kMad;
  mad.a = Temp(0);
  mad.b = Const();
  mad.constant = 5;
  mad.c = Input();
  mad.input = 3;
  mad.mac_mask = 0xF;
  mad.r = 2;
  // The mask supplies input 0 but not input 3, so the read of input 3 becomes constant white.
  std::string text = Translate({mad}, 0x0001);
  EXPECT_TRUE(Has(text,
                  "        precise float4 mr = (mac_mul(((R0).xyzw), ((c[5]).xyzw)) + "
                  "((float4(1,1,1,1)).xyzw));\n"
                  "        R2.xyzw = mr.xyzw;\n"));
}

TEST(VertexProgram, SourceForms) {
  Instr mov;
  mov.mac = kMov;
  // Mask bits run from x at bit 3 down to w at bit 0, so 0xA, binary 1010, writes x and z.
  mov.mac_mask = 0xA;
  mov.r = 4;

  mov.a = Const();
  mov.a.neg = 1;
  mov.a.swizzle = {3, 3, 3, 3};
  mov.constant = 12;
  EXPECT_TRUE(Has(Translate({mov}), "mr = (-(c[12]).wwww);\n        R4.xz = mr.xz;\n"));

  mov.a = Temp(3);
  EXPECT_TRUE(Has(Translate({mov}), "mr = ((R3).xyzw);"));

  mov.a = Temp(12);  // the position output doubles as temporary 12
  mov.r = 12;
  EXPECT_TRUE(Has(Translate({mov}), "mr = ((oPos).xyzw);\n        oPos.xz = mr.xz;\n"));

  mov.a = Input();
  mov.input = 7;
  EXPECT_TRUE(Has(Translate({mov}, 0x0080), "mr = ((i.v7).xyzw);"));
  // Input 7 is not in this mask; its default is (0,0,0,1), unlike the white used for input 3.
  EXPECT_TRUE(Has(Translate({mov}, 0x0001), "mr = ((float4(0,0,0,1)).xyzw);"));

  mov.a = Const();
  mov.constant = 200;
  mov.relative = 1;
  // The relative index is clamped to 0..191, so a0 + 200 with a0 = 0 reads c[191] instead of
  // running past the array.
  EXPECT_TRUE(Has(Translate({mov}), "mr = ((c[clamp(a0 + 200, 0, 191)]).xyzw);"));
}

TEST(VertexProgram, ArlSetsTheAddressRegisterOnly) {
  Instr arl;
  arl.mac = kArl;
  arl.a = Const();
  arl.mac_mask = 0xF;
  arl.r = 5;
  arl.out_mask = 0xF;  // an address write has nothing to send to an output
  std::string text = Translate({arl});
  EXPECT_TRUE(Has(text, "        a0 = mac_arl(mr.x);\n    }\n"));
  EXPECT_FALSE(Has(text, "R5.xyzw = mr"));
  // The small bias keeps rounding error from dropping an index: 2.9995 gives 3, where a plain
  // floor would give 2.
  EXPECT_TRUE(Has(text, "return (int)floor(v + 1e-3);"));
}

// When both units run, the scalar result goes to R1 whatever r says. If r is also 1, the vector
// write is dropped so that it cannot compete for the register.
TEST(VertexProgram, ScalarUnitOwnsR1WhenBothUnitsRun) {
  Instr both;
  both.mac = kDp4;
  both.ilu = kRcp;
  both.a = Temp(0);
  both.b = Temp(1);
  both.c = Temp(2);
  both.r = 1;
  both.mac_mask = 0xF;
  both.ilu_mask = 0x8;
  std::string text = Translate({both});
  // dot yields a single value, so .xxxx spreads it over the four lanes before the mask applies.
  EXPECT_TRUE(Has(text, "precise float4 mr = dot(((R0).xyzw), ((R1).xyzw)).xxxx;"));
  EXPECT_TRUE(Has(text, "precise float4 ir = ilu_rcp(((R2).xxxx).x);"));
  EXPECT_FALSE(Has(text, "R1.xyzw = mr.xyzw;"));
  EXPECT_TRUE(Has(text, "        R1.x = ir.x;\n"));

  // With another destination both writes happen; the scalar one goes to R1.
  both.r = 6;
  text = Translate({both});
  EXPECT_TRUE(Has(text, "        R6.xyzw = mr.xyzw;\n        R1.x = ir.x;\n"));
}

TEST(VertexProgram, ScalarOperationsReadTheXSelectionOfC) {
  Instr rsq;
  rsq.ilu = kRsq;
  rsq.c = Temp(7);
  // The first selector is 1, meaning y, so the scalar input is R7.y and the other three selectors
  // have no effect on RSQ.
  rsq.c.swizzle = {1, 2, 3, 0};
  rsq.r = 3;
  rsq.ilu_mask = 0xF;
  EXPECT_TRUE(Has(Translate({rsq}), "precise float4 ir = ilu_rsq(((R7).yyyy).x);"));
  // MOV and LIT of the scalar unit read the full swizzle.
  rsq.ilu = kIluMov;
  EXPECT_TRUE(Has(Translate({rsq}), "precise float4 ir = ((R7).yzwx);"));
  // C's register spans two words.
  rsq.c = Temp(9);
  EXPECT_TRUE(Has(Translate({rsq}), "precise float4 ir = ((R9).xyzw);"));
}

TEST(VertexProgram, OutputWrites) {
  Instr mov;
  mov.mac = kMov;
  mov.a = Temp(0);
  mov.out_mask = 0x1;  // w alone
  mov.out_addr = 5;
  EXPECT_TRUE(Has(Translate({mov}), "        oFog.x = mr.x;\n"));  // fog takes the first lanes

  // 0x6 is binary 0110, so y and z are written, here in their own lanes.
  mov.out_mask = 0x6;
  mov.out_addr = 10;
  EXPECT_TRUE(Has(Translate({mov}), "        oT1.yz = mr.yz;\n"));

  mov.out_bank = 0;  // the constant file is not translated
  EXPECT_EQ(Count(Translate({mov}), "mr.yz"), 0u);

  mov.out_bank = 1;
  mov.out_addr = 2;  // no register at this address
  EXPECT_EQ(Count(Translate({mov}), "mr.yz"), 0u);

  mov.out_addr = 9;
  mov.out_src = 1;  // the scalar result, which this instruction does not make
  // ilu is still 0, so no ir is declared in the block and a copy from it would not compile. The
  // mask is still 0x6, so an empty mask is not what suppresses the write.
  EXPECT_EQ(Count(Translate({mov}), "= ir."), 0u);
}

TEST(VertexProgram, ProgramEndsAtTheFinalBitOrTheLastWholeInstruction) {
  Instr mov;
  mov.mac = kMov;
  mov.a = Temp(4);
  mov.mac_mask = 0xF;
  mov.r = 5;
  Instr nop_final;
  nop_final.final = 1;
  Instr after = mov;
  after.a = Temp(6);

  std::string text = Translate({mov, nop_final, after});
  // One block means that the final instruction, which does no work, emits none, and that nothing
  // after it is translated.
  EXPECT_EQ(Count(text, "    {\n"), 1u);
  EXPECT_FALSE(Has(text, "((R6).xyzw)"));

  // Seven words: the trailing three are not an instruction.
  auto tokens = Program({mov, after});
  // Two instructions make eight words, so this cuts the last word off the second. Neither has the
  // final bit, which leaves the token count to end the program.
  tokens.resize(7);
  text = gpu::VertexProgramHlsl(tokens, 0, 0);
  EXPECT_TRUE(Has(text, "((R4).xyzw)"));
  EXPECT_FALSE(Has(text, "((R6).xyzw)"));
}

TEST(VertexProgram, EveryShaderEndsWithTheScreenEpilogue) {
  // Even an empty program gets the epilogue, which turns the position into screen terms and back.
  std::string text = Translate({});
  EXPECT_TRUE(EndsWith(text, "    o.fogamt = fogfactor(oFog.x);\n    return o;\n}\n"));
  EXPECT_EQ(Count(text, "return o;"), 1u);
  // A w of zero becomes 1 before magclamp, and other values get their magnitude limited, so later
  // divisions by w do not meet zero.
  EXPECT_TRUE(Has(text, "    p.w = p.w == 0 ? 1 : magclamp(p.w);\n"));
  // On a 640 wide surface an x within 0.001 of 639.5 moves to 640, closing the half pixel at the
  // right edge. It applies when surf.w is 0.
  EXPECT_TRUE(Has(text,
                  "    if (surf.w == 0 && abs(p.x - (surf.x - 0.5)) < 1e-3) p.x = surf.x;\n"
                  "    if (surf.w == 0 && abs(p.y - (surf.y - 0.5)) < 1e-3) p.y = surf.y;\n"));
  EXPECT_TRUE(Has(text, "float m = clamp(abs(v), 5.42101e-20, 1.84467e+19);"));
  EXPECT_TRUE(Has(text, "// precise: EQUAL depth passes need bit exact positions"));
}

TEST(VertexInputs, PlainAndConverted) {
  std::string text = gpu::VertexProgramHlsl({}, 0, 0);
  EXPECT_TRUE(Has(text, "struct VIn {\n    uint id : SV_VertexID;\n};\nVOut main(VIn i) {\n"));

  // 0x0209 has bits 0, 3 and 9 set, hence v0, v3 and v9. No conversion is requested, so the
  // unpacking helper is left out.
  text = gpu::VertexProgramHlsl({}, 0x0209, 0);
  EXPECT_TRUE(Has(text,
                  "struct VIn {\n    float4 v0 : ATTR0;\n    float4 v3 : ATTR3;\n"
                  "    float4 v9 : ATTR9;\n};\nVOut main(VIn i) {\n"));
  EXPECT_FALSE(Has(text, "UnpackNp3"));

  // Registers 0..5 with conversion codes 0..5, register 6 with an unused code.
  const unsigned long long conversions = 0xF543210ull;
  text = gpu::VertexProgramHlsl({}, 0x007F, conversions);
  // Codes 2 and 3 need integer inputs and code 4 a packed uint, so the raw types get a struct of
  // their own. The program body can then go on reading float4 from VIn.
  EXPECT_TRUE(Has(text,
                  "struct VRaw {\n    float4 v0 : ATTR0;\n    float4 v1 : ATTR1;\n"
                  "    int4 v2 : ATTR2;\n    int4 v3 : ATTR3;\n    uint v4 : ATTR4;\n"
                  "    float4 v5 : ATTR5;\n    float4 v6 : ATTR6;\n};\n"));
  EXPECT_TRUE(Has(text, "struct VIn {\n    float4 v0;\n"));
  EXPECT_TRUE(Has(text, "float4 UnpackNp3(uint v) {"));
  // Code 1 forces w to 1, code 5 moves the third component into w and puts 0 in z, and the unused
  // code copies like code 0.
  EXPECT_TRUE(Has(text,
                  "VOut main(VRaw ri) {\n    VIn i;\n"
                  "    i.v0 = ri.v0;\n"
                  "    i.v1 = float4(ri.v1.xyz, 1);\n"
                  "    i.v2 = float4(ri.v2);\n"
                  "    i.v3 = float4(float3(ri.v3.xyz), 1);\n"
                  "    i.v4 = UnpackNp3(ri.v4);\n"
                  "    i.v5 = float4(ri.v5.xy, 0, ri.v5.z);\n"
                  "    i.v6 = ri.v6;\n"));
}

}  // namespace
