// The effect-bank writer's blocks loaded by the bank loader: the templates
// land in the bank's tables with their fields where the emitter start reads
// them, and an emitter started from one carries them.
#include <cstring>

#include "tests/fixtures/effect_bank_writer.h"
#include "tests/game-effects/effects_fixture.h"

namespace effects_test {
namespace {

// Writes effect templates as bytes, copies them into guest memory, loads them into bank 12 and
// starts an emitter from the first one. The effect system has to be started before the loader
// runs, which the set-up does for each test. Checks follow the same path: the bank's tables first,
// then the fields the emitter took over.
class EffectBankWriterTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    StartSystem(16, 8, 4);
  }
  uint32_t Place(const std::vector<uint8_t>& bytes) {
    // The four extra bytes keep the request above zero even for an empty block.
    const uint32_t at = Alloc(static_cast<uint32_t>(bytes.size()) + 4);
    std::memcpy(guest::Host(at), bytes.data(), bytes.size());
    return at;
  }
};

TEST_F(EffectBankWriterTest, WrittenTemplatesLoadIntoTheirBankAndStartEmitters) {
  const std::vector<fixtures::EmitterTemplateSpec> specs = {
      {.control = 1,
       .emitter_life = 2,
       .particle_life = 9,
       .flags = 0x1,
       .gravity = 0.25f,
       .drag = 0.5f,
       .velocity = {1, 2, 3},
       .rate = 8.0f,
       .size = 0.75f,
       .program = {0x05}},
      {.texture_set = 3,
       .particle_life = 30,
       .flags = 0x0E000002,
       .rate = 1.0f,
       .program = {0x81, 0x00, 0x01, 0x02, 0x03, 0x04}}};
  const uint32_t block = Place(fixtures::WriteEffectTemplates(12, specs));
  EXPECT_EQ(guest::Read16(block + 2), 12u) << "the bank number the block names";
  CallCdecl(sub_0002B800, {12, block, Place(fixtures::EmptyTextureSets()), 0, 0});

  EXPECT_EQ(guest::Read32(kBankTemplateCount + 4 * 12), 2u);
  EXPECT_EQ(guest::Read32(kBankTextureSetCount + 4 * 12), 0u);
  const std::vector<uint32_t> offsets = fixtures::EffectTemplateOffsets(specs);
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t t = TemplateAt(12, i);
    // The bank's table points into the placed block itself, so the block must stay in place for as
    // long as the bank is used.
    ASSERT_EQ(t, block + offsets[i]) << i;
    EXPECT_EQ(guest::Read8(t + templ::kProgram), specs[i].program[0]) << i;
  }
  // The set number is kept as written, although this bank has no texture sets.
  EXPECT_EQ(guest::Read16(TemplateAt(12, 1) + templ::kTextureSet), 3u);
  // The loader's own key bits, whatever the template held.
  EXPECT_EQ(guest::Read32(TemplateAt(12, 0) + templ::kFlags), 0x08000001u);
  // 0x0E000002 loses bits 25 and 26 and keeps bit 27, which the first template gained on loading.
  EXPECT_EQ(guest::Read32(TemplateAt(12, 1) + templ::kFlags), 0x08000002u);

  const uint32_t e = CallCdecl(sub_0002AC00, {0, 12, 0});
  ASSERT_NE(e, 0u);
  EXPECT_EQ(guest::Read16(e + em::kLife), 2u);
  EXPECT_EQ(guest::Read16(e + em::kParticleLife), 9u);
  // The emitter runs the program from the template's own bytes, not from a copy.
  EXPECT_EQ(guest::Read32(e + em::kProgram), TemplateAt(12, 0) + templ::kProgram);
  EXPECT_EQ(F32(e + em::kGravity), 0.25f);
  EXPECT_EQ(F32(e + em::kDrag), 0.5f);
  EXPECT_EQ(Vec(e + em::kVelocity), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(F32(e + em::kRate), 8.0f);
  EXPECT_EQ(F32(e + em::kParticleSize), 0.75f);
}

}  // namespace
}  // namespace effects_test
