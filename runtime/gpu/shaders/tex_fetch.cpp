/*
 * Turns a coordinate text into the HLSL expression that samples one stage's texture. At2 and At3
 * branch on the texture's kind: a missing texture becomes constant opaque black, cube maps go
 * through Cube, volumes are sampled directly, and other kinds gain the Suffix and go through
 * Plain.
 */
#include "runtime/gpu/shaders/hooks.h"
#include "runtime/gpu/shaders/pixel_parts.h"
#include "runtime/gpu/shaders/text.h"

namespace gpu::hlsl {

std::string TexFetch::Suffix() const {
  // The division precedes the offset, so zw is added in normalised units: stage 2 gives " /
  // texsize[2].xy + texsize[2].zw".
  std::string x = tex.linear ? F(" / texsize[%d].xy", stage) : std::string();
  return x + F(" + texsize[%d].zw", stage);
}

std::string TexFetch::At2(const std::string& c) const {
  switch (tex.kind) {
    case TexInfo::kNone:
      return "float4(0,0,0,1)";
    case TexInfo::kCube:
      return Cube("float3(" + c + ", 1)");
    case TexInfo::kVolume:
      return F("tex%d.Sample(smp%d, float3(%s, 0))", stage, stage, c.c_str());
    default:
      return Plain("(" + c + ")" + Suffix());
  }
}

std::string TexFetch::At3(const std::string& c) const {
  switch (tex.kind) {
    case TexInfo::kNone:
      return "float4(0,0,0,1)";
    case TexInfo::kCube:
      return Cube(c);
    case TexInfo::kVolume:
      return F("tex%d.Sample(smp%d, %s)", stage, stage, c.c_str());
    default:
      return Plain("(" + c + ").xy" + Suffix());
  }
}

std::string TexFetch::Plain(const std::string& uv) const {
  if (tex.flags & TexInfo::kSpread)
    return F("spreadtap(tex%d, smp%d, %s, spread[%d], %s)", stage, stage, uv.c_str(), stage,
             Hooks().ReadScale(tex).c_str());
  return F("tex%d.Sample(smp%d, %s)", stage, stage, uv.c_str());
}

std::string TexFetch::Cube(const std::string& uvw) const {
  std::string hooked = Hooks().Cube(tex, stage, uvw);
  // An empty answer from the hooks object selects the plain sample below.
  if (!hooked.empty()) return hooked;
  return F("tex%d.Sample(smp%d, %s)", stage, stage, uvw.c_str());
}

}  // namespace gpu::hlsl
