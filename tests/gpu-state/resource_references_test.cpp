// The library's internal add-reference and release, on the count in the low
// 16 bits of a resource's common word.
#include "runtime/hle/d3d8/library_internals.h"
#include "tests/gpu-state/d3d_fixture.h"

namespace d3dtest {
namespace {

using ResourceReferences = D3dTest;

// The count must not spill into the type bits above it: a plain add to 0x4FFFF would give 0x50000
// and a plain subtract from 0x40000 would give 0x3FFFF, so both ends hold. 0xD00FF to 0xD0100
// shows a normal carry within the 16 bits, and the data word that follows must not change.
TEST_F(ResourceReferences, CountMovesBelowTheTypeBits) {
  const struct {
    uint32_t common;
    X86Function routine;
    uint32_t after;
    const char* what;
  } kCases[] = {
      {0x40001, &sub_000ECFC0, 0x40002, "add one"},
      {0x40002, &sub_000ED0C0, 0x40001, "release one"},
      {0xD00FF, &sub_000ECFC0, 0xD0100, "carries inside the count"},
      {0x4FFFF, &sub_000ECFC0, 0x4FFFF, "a full count stays full"},
      {0x40000, &sub_000ED0C0, 0x40000, "an empty count stays empty"},
  };
  for (const auto& c : kCases) {
    const uint32_t resource = MakeResource(0x80010000);
    guest::Write32(resource, c.common);
    EXPECT_EQ(CallStdcall(c.routine, {resource}), 0u) << c.what;
    EXPECT_EQ(guest::Read32(resource), c.after) << c.what;
    EXPECT_EQ(guest::Read32(resource + 4), 0x80010000u) << c.what;
  }
}

// The first release uses up the creator's reference; the second finds 0, logs it and leaves the
// type bits whole.
TEST_F(ResourceReferences, ReleaseBeyondTheLastReferenceIsReported) {
  const uint32_t resource = MakeResource(0x80010000);
  CallStdcall(&sub_000ED0C0, {resource});
  EXPECT_EQ(References(resource), 0u);
  CallStdcall(&sub_000ED0C0, {resource});
  EXPECT_EQ(guest::Read32(resource), kTextureCommon);
  EXPECT_NE(harness::LogText().find("whose count is already 0"), std::string::npos);
}

// A 4-byte word at 0xFFFFFFFE would end two bytes past 4 GB.
TEST_F(ResourceReferences, NoResourceAndHeadersPastTheWindowAreLeftAlone) {
  for (X86Function routine : {&sub_000ECFC0, &sub_000ED0C0}) {
    EXPECT_EQ(CallStdcall(routine, {0}), 0u);
    EXPECT_EQ(CallStdcall(routine, {0xFFFFFFFE}), 0u);  // refused, not touched
  }
}

}  // namespace
}  // namespace d3dtest
