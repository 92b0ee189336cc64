// The extension point through which a per-title object adjusts generated
// shader text. With nothing installed the generators use the defaults here.
#pragma once

#include <string>

#include "runtime/gpu/shaders/keys.h"

namespace gpu {

class ShaderHooks {
 public:
  virtual ~ShaderHooks() = default;
  // Members added to constant buffer DC between wvp and spread.
  virtual std::string Constants() const;
  // The depth-compare function `shadow` of the pixel shaders.
  virtual std::string Shadow() const;
  // The colour scale passed to spreadtap.
  virtual std::string ReadScale(const TexInfo& tex) const;
  // A replacement cube lookup; empty keeps the plain sample.
  virtual std::string Cube(const TexInfo& tex, int stage, const std::string& coords) const;
  // Text placed after a stage's fetch.
  virtual std::string Fetched(const TexInfo& tex, int stage) const;
  // The output line after the alpha test.
  virtual std::string Output() const;
};

// Installed before the renderer starts and owned by whoever installs it;
// nullptr selects the defaults.
extern ShaderHooks* g_shader_hooks;

}  // namespace gpu
