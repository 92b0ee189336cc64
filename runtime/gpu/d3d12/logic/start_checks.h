// What the Direct3D 12 renderer checks at its start, before the game is
// shown with it: the device's own report of what the renderer uses, and a
// test picture drawn the way every picture is drawn (a texture sampled
// through a descriptor table) and read back. A translation layer may report
// everything and still draw nothing (wine's Direct3D 12 on a Vulkan driver
// without descriptor indexing draws every sampled texture black).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gpu::d3d12 {

// What the device reports, as CheckFeatureSupport answers.
struct DeviceReport {
  uint32_t feature_level = 0;  // highest, as 0xB000 for 11_0
  uint32_t binding_tier = 0;   // resource binding tier; 0 when not answered
  uint32_t shader_model = 0;   // highest, as 0x51 for 5.1; 0 when not answered
  bool target_format = false;  // B8G8R8A8 UNORM: render target and sampled
  bool depth_format = false;   // D24 UNORM S8 UINT: depth-stencil
};

// The log line of the report.
std::string ReportLine(const DeviceReport& report);
// Empty when the device has everything the renderer uses (binding tier 1,
// shader model 5.1, the two formats); otherwise why it cannot show the game.
std::string MissingFromReport(const DeviceReport& report);

// The test picture's colour, in B, G, R, A byte order.
inline constexpr uint8_t kTestColour[4] = {0xD0, 0x90, 0x30, 0xFF};
// Empty when every pixel of the width x height rows of B, G, R, A bytes
// is the test colour (within rounding); otherwise why the renderer cannot
// show the game, with the first pixel that is not.
std::string TestPictureCause(const std::vector<uint8_t>& rows, uint32_t width, uint32_t height);

}  // namespace gpu::d3d12
