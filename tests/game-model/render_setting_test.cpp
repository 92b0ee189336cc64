// The current model render setting.
#include "tests/game-model/instance_fixture.h"

namespace model_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Exercises the one global render setting: making it from a model's record, applying it, loading
// by name and dropping it. The fixture gives the model a record and creates an instance; the tests
// then call the guest routines and check the global word together with the calls recorded in
// Loads().
class RenderSetting : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    Loads().next_object = Alloc(256);
    res_ = StandardResource();
    record_ = Alloc(4);
    guest::Write32(record_, 0x5E7);
    // The lists hold the record's address, and the maker passes on the record's first word, which
    // is why made_from shows 0x5E7.
    guest::Write32(Field(res_, kResourceLists) + kListsRenderSetting, record_);
    inst_ = Create();
  }
  static void Options(uint32_t bits) { guest::Write32(kGameOptions, bits); }
  uint32_t res_ = 0, record_ = 0, inst_ = 0;
};

TEST_F(RenderSetting, MakeKeepAndApply) {
  const uint32_t object = CallCdecl(sub_0006F210, {inst_});
  ASSERT_NE(object, 0u);
  EXPECT_THAT(Loads().made_from, ElementsAre(0x5E7u));
  EXPECT_EQ(Field(kRenderSetting, 0), object);
  Options(kRenderSettingOn);
  CallCdecl(sub_0006F290);
  Options(0);
  CallCdecl(sub_0006F290);  // switched off: the zero setting, the object kept
  CallCdecl(sub_0006F2C0);
  EXPECT_THAT(Loads().applied, ElementsAre(object, 0u, 0u));
  EXPECT_EQ(Field(kRenderSetting, 0), object);
}

TEST_F(RenderSetting, AModelWithoutARecordKeepsThePreviousObject) {
  guest::Write32(kRenderSetting, 0xAB0);
  guest::Write32(Field(res_, kResourceLists) + kListsRenderSetting, 0);
  // The result is 0 although a setting is still current, so 0 means that nothing was made, not
  // that the global is empty.
  EXPECT_EQ(CallCdecl(sub_0006F210, {inst_}), 0u);
  EXPECT_EQ(Field(kRenderSetting, 0), 0xAB0u);
  EXPECT_THAT(Loads().made_from, IsEmpty());
}

TEST_F(RenderSetting, LoadingByNameMarksTheObject) {
  const uint32_t object = CallCdecl(sub_0006F2D0, {GameName("model"), 0x10});
  ASSERT_NE(object, 0u);
  EXPECT_EQ(Field(object, 8), 4u);
  // The caller's 0x10 arrives with bit 0 added: 0x10 | 1 = 0x11.
  EXPECT_EQ(Loads().flags.back(), 0x11u);
  EXPECT_EQ(CallCdecl(sub_0006F2D0, {GameName("nothing"), 0}), 0u);
}

TEST_F(RenderSetting, DroppingDeletesTheSettingEntries) {
  guest::Write32(kRenderSetting, 0xAB0);
  EXPECT_EQ(CallCdecl(sub_0006F240), 0u);
  EXPECT_THAT(Loads().applied, ElementsAre(0u));
  EXPECT_EQ(Field(kRenderSetting, 0), 0u);
  Loads().setting_entries = {0xE1, 0xE2};
  // The result counts the entries destroyed; the first call had none, yet it still applied 0 and
  // cleared the global.
  EXPECT_EQ(CallCdecl(sub_0006F240), 2u);
  EXPECT_THAT(Loads().destroyed_entries, ElementsAre(0xE1u, 0xE2u));
}

TEST_F(RenderSetting, AnEntrysSettingIsKeptOnlyWhenSwitchedOn) {
  const uint32_t entry = Alloc(64);
  guest::Write32(entry + 40, 0xC0B);
  Options(kRenderSettingOn);
  CallCdecl(sub_0006F320, {entry});
  EXPECT_EQ(Field(kRenderSetting, 0), 0xC0Bu);
  Options(0);
  CallCdecl(sub_0006F320, {entry});
  EXPECT_EQ(Field(kRenderSetting, 0), 0u);
  EXPECT_THAT(Loads().applied, ElementsAre(0xC0Bu, 0u));
}

}  // namespace
}  // namespace model_test
