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
    {0x7C57D, 0x7C340},                                          // demo match set-up
    {0x112AD, 0x11290}, {0x112FD, 0x112E0}, {0x1150D, 0x114F0},  // object walks
    {0x27B37, 0x27AE0}, {0x27B99, 0x27AE0}, {0x284DD, 0x284C0},  // entry lists
    {0x274F9, 0x274B0}, {0x2824D, 0x28210},                      //
    {0x76AAD, 0x76A20}, {0x77F48, 0x77F20}, {0x786AD, 0x78680},  // files
    {0x779BD, 0x77980}, {0x77EBD, 0x77EB0}, {0x77058, 0x77010},  //
    {0x76719, 0x766F0}, {0x7588D, 0x75860},                      // text list, scene items
    {0x3427A, 0x34270}, {0x34377, 0x34350},                      // save storage
    {0x28C2A, 0x28A10}, {0x29088, 0x28F40}, {0x29388, 0x29330},  // primitives
    {0x1C708, 0x1C6E0}, {0x1D41D, 0x1D660}, {0x1B11D, 0x1B0B0},  // meshes, draw lists
    {0x140CC, 0x14070}, {0x20021, 0x20020}, {0x21A4D, 0x21970},  // renderer tails
    {0x25C55, 0x25BF0}, {0x26CB6, 0x26C70},                      //
    {0x242A8, 0x24250}, {0x244D7, 0x24250}, {0x246F8, 0x24250},  // shading graph
    {0x21CFD, 0x221D0}, {0x21BBD, 0x221D0}, {0x22286, 0x221D0},  //
    {0x2136A, 0x211E0}, {0x2116D, 0x21110}, {0x21649, 0x21630},  //
    {0x22578, 0x22390}, {0x236FA, 0x22EA0},                      //
    {0xB901D, 0xB8FC0}, {0xBC3CD, 0xBBF40}, {0xBC402, 0xBBF40},  // overlay, save dialogs
    {0x1DC9A, 0x1DC70}, {0x1DE7A, 0x1DE40}, {0x1E05D, 0x1E050},  // scene values
    {0x1663D, 0x16620},                                          //
    {0x9FC6D, 0x9FB60}, {0x9FD5A, 0x9FB60}, {0x9F93D, 0x9F810},  // viewer
    {0x959CD, 0x95970}, {0x95C0D, 0x95970}, {0x9649D, 0x95970},  // pose family
    {0x980B6, 0x96CF0}, {0x981D8, 0x96CF0}, {0x982E8, 0x96CF0},  // node family
    {0x9840D, 0x96CF0}, {0x98739, 0x96CF0}, {0x98E9D, 0x96CF0},  //
    {0x97789, 0x96CF0}, {0x994ED, 0x96CF0}, {0x96E79, 0x96CF0},  //
    {0x96F09, 0x96CF0}, {0x97048, 0x96CF0}, {0x99C2D, 0x96CF0},  //
    {0x9A4ED, 0x9A350}, {0x9ABDD, 0x9A350}, {0x9AF2D, 0x9A350},  // value animators
    {0x9BE7A, 0x9A350},                                          //
    {0xB134A, 0xAEA00}, {0xB2606, 0xB2580},                      // node programs
    {0x3F369, 0x3F340}, {0x3F40A, 0x3F3A0}, {0x3F80A, 0x3F450},  // command queue
    {0x4DFDD, 0x4DC20}, {0x4CC2A, 0x4CC10}, {0x4CD67, 0x4CD50},  // body shapes
    {0x4D897, 0x4D7B0},                                          //
    {0x530AD, 0x530A0},                                          // button input
    {0x6C5CA, 0x6C3F0}, {0x6BEAD, 0x6BE90}, {0x6D5AD, 0x6D520},  // scene objects
    {0x2D57D, 0x2CB80}, {0x2E829, 0x2DB90}, {0x2E967, 0x2DB90},  // particle drawers
    {0x2ED6D, 0x2DB90},                                          //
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
