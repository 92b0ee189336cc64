// The Direct3D 12 renderer's start checks: the device's report and the test
// picture.
#include "runtime/gpu/d3d12/logic/start_checks.h"

#include <gtest/gtest.h>

namespace {

using gpu::d3d12::DeviceReport;
using gpu::d3d12::kTestColour;

TEST(StartChecks, TheReportNamesEverythingMissing) {
  // The feature level is Direct3D's own number, 0xC100 for 12_1, and the shader model holds major
  // and minor in one hex digit each, 0x51 for 5.1. The fields come in the order in which the line
  // below prints them.
  const DeviceReport full{0xC100, 1, 0x51, true, true};
  EXPECT_EQ(gpu::d3d12::ReportLine(full),
            "d3d12: the device reports feature level 12_1, resource binding tier 1, shader model "
            "5.1, B8G8R8A8 targets yes, D24S8 depth yes");
  EXPECT_EQ(gpu::d3d12::MissingFromReport(full), "");
  // Unanswered questions count as missing.
  EXPECT_EQ(gpu::d3d12::MissingFromReport({0xB000, 0, 0, true, false}),
            "the device lacks resource binding tier 1, shader model 5.1, D24S8 depth buffers, "
            "which the renderer uses");
}

TEST(StartChecks, TheTestPictureComesBackInItsColourOrNamesTheFirstWrongPixel) {
  std::vector<uint8_t> rows;
  // The picture is 4x2 pixels of four bytes with no padding between rows, 32 bytes in all.
  for (int i = 0; i < 4 * 2; ++i) rows.insert(rows.end(), kTestColour, kTestColour + 4);
  EXPECT_EQ(gpu::d3d12::TestPictureCause(rows, 4, 2), "");
  // One channel off by 2 still passes, so the comparison has a tolerance and is not byte for byte.
  rows[1] += 2;  // rounding
  EXPECT_EQ(gpu::d3d12::TestPictureCause(rows, 4, 2), "");
  // A texture sampled as black, from the sixth pixel on.
  for (size_t i = 5 * 4; i < rows.size(); i += 4) rows[i] = rows[i + 1] = rows[i + 2] = 0;
  // Pixel index 5 in rows of 4 is x = 5 % 4 = 1, y = 5 / 4 = 1. The earlier pixel that is off by 2
  // must not be the one named.
  EXPECT_EQ(gpu::d3d12::TestPictureCause(rows, 4, 2),
            "the device draws wrong pictures: a test picture drawn at start in (48, 144, 208) came "
            "back as (0, 0, 0) at pixel (1, 1)");
  // 12 bytes cannot hold the 32 of a 4x2 picture; a short buffer gets a message of its own and is
  // not compared.
  rows.resize(12);
  EXPECT_EQ(gpu::d3d12::TestPictureCause(rows, 4, 2),
            "the device's test picture could not be read back");
}

}  // namespace
