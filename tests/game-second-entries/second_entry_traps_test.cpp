// Second entries that are not built: the routine they lie in is, but the
// registers and frame of the loop they would continue are not known, so
// nothing is registered at their address and the guest-address dispatch
// ends in the trap that names it, rather than running the routine again
// from its start.
#include <gmock/gmock.h>

#include <cstdio>
#include <string>

#include "runtime/cpu/dispatch.h"
#include "tests/harness/guest_test.h"

namespace {

using ::testing::HasSubstr;

struct Entry {
  uint32_t address;
  uint32_t routine;  // the built routine it lies in
};

constexpr Entry kUnbuilt[] = {
    {0xD31A8, 0xD1C10},                                          // the UI family's task rows
    {0x7260D, 0x72590}, {0x726CD, 0x72640}, {0x4F8ED, 0x4F8C0},  // lights
    {0x2A81D, 0x2A7F0}, {0x2BA3A, 0x2BA00},                      // emitters, particles
    {0xA649D, 0xA6120}, {0xA293D, 0xA25C0}, {0xA0919, 0xA08C0},  // blade trail
    {0xAB099, 0xAAED0}, {0xAA35A, 0xAA270}, {0xAA6CD, 0xAA610},  // bolt cloud
    {0xA87AD, 0xA87A0},                                          //
    {0xA1778, 0xA16A0}, {0xA510D, 0xA4D40},                      // glow ribbon
    {0xA7078, 0xA6F90},                                          // node trail
    {0xAAC5D, 0xAA9C0}, {0xA8F9D, 0xA8EF0},                      // strand cloud
    {0x90FD9, 0x90F20},                                          // particle ring
    {0x88489, 0x883B0}, {0x85108, 0x850E0}, {0x83397, 0x83380},  // main menu, drum, title
    {0x87E98, 0x87E70},                                          // unlock page
    {0x84779, 0x84700}, {0x8478A, 0x84700}, {0x84C69, 0x84C50},  // button page
    {0x80A2A, 0x809F0}, {0x80A9D, 0x809F0},                      // row colours
    {0x8609D, 0x85770}, {0x8618A, 0x85770}, {0x8626D, 0x85770},  // value stepper
    {0x862DD, 0x85770},                                          //
    {0xC4C8A, 0xC4C80}, {0xDCE78, 0xDCE50},                      // movie re-open, shaders
};

std::string Hex8(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

class SecondEntries : public harness::GuestTest {};

TEST_F(SecondEntries, NothingIsRegisteredInsideTheirBuiltRoutines) {
  for (const Entry& e : kUnbuilt) {
    EXPECT_NE(dispatch::Find(e.routine), nullptr) << Hex8(e.routine);
    EXPECT_EQ(dispatch::Find(e.address), nullptr) << Hex8(e.address);
  }
}

using SecondEntriesDeathTest = SecondEntries;

TEST_F(SecondEntriesDeathTest, ReachingOneTrapsNamingIt) {
  for (const Entry& e : kUnbuilt) {
    EXPECT_DEATH(guest::CallAddress(ctx(), e.address), "") << Hex8(e.address);
    EXPECT_THAT(harness::LogText(),
                HasSubstr("indirect call to " + Hex8(e.address) + " has no recompiled function"));
  }
}

}  // namespace
