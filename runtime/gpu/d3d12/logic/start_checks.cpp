/*
 * Turns the results of the start checks into text: a log line for the device's report, and for
 * each check a cause that stays empty on success. The functions keep no state and only read what
 * they are given.
 */
#include "runtime/gpu/d3d12/logic/start_checks.h"

#include <cstdio>
#include <cstdlib>

namespace gpu::d3d12 {

namespace {

constexpr uint32_t kLevel11 = 0xB000;
constexpr uint32_t kModel51 = 0x51;
constexpr int kRounding = 2;

}  // namespace

std::string ReportLine(const DeviceReport& r) {
  char line[200];
  // The level's major number lies above bit 12 and its minor in the four bits below, so 0xB100
  // prints as 11_1.
  std::snprintf(line, sizeof line,
                "d3d12: the device reports feature level %u_%u, resource binding tier %u, shader "
                "model %u.%u, B8G8R8A8 targets %s, D24S8 depth %s",
                r.feature_level >> 12, (r.feature_level >> 8) & 0xF, r.binding_tier,
                r.shader_model >> 4, r.shader_model & 0xF, r.target_format ? "yes" : "no",
                r.depth_format ? "yes" : "no");
  return line;
}

std::string MissingFromReport(const DeviceReport& r) {
  std::string missing;
  const auto lacks = [&](const char* what) {
    missing += (missing.empty() ? "" : ", ") + std::string(what);
  };
  if (r.feature_level < kLevel11) lacks("feature level 11_0");
  if (r.binding_tier < 1) lacks("resource binding tier 1");
  if (r.shader_model < kModel51) lacks("shader model 5.1");
  if (!r.target_format) lacks("B8G8R8A8 render targets");
  if (!r.depth_format) lacks("D24S8 depth buffers");
  return missing.empty() ? missing : "the device lacks " + missing + ", which the renderer uses";
}

std::string TestPictureCause(const std::vector<uint8_t>& rows, uint32_t width, uint32_t height) {
  const size_t pixels = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < pixels; ++i) {
    // A pixel not wholly inside the buffer gives null, so a short read-back ends in the first
    // message instead of a read past the end.
    const uint8_t* p = i * 4 + 4 <= rows.size() ? &rows[i * 4] : nullptr;
    bool same = p != nullptr;
    // Bytes widen to int, so the difference may be negative before abs; 0xD0 (208) accepts 206 to
    // 210.
    for (int c = 0; same && c < 4; ++c) same = std::abs(p[c] - kTestColour[c]) <= kRounding;
    if (same) continue;
    char cause[200];
    if (!p) {
      std::snprintf(cause, sizeof cause, "the device's test picture could not be read back");
    } else {
      // Printed as red, green, blue; alpha is compared as well but not shown.
      std::snprintf(
          cause, sizeof cause,
          "the device draws wrong pictures: a test picture drawn at start in (%u, %u, %u) "
          "came back as (%u, %u, %u) at pixel (%zu, %zu)",
          kTestColour[2], kTestColour[1], kTestColour[0], p[2], p[1], p[0], i % width, i / width);
    }
    return cause;
  }
  return {};
}

}  // namespace gpu::d3d12
