/*
 * Formats fragments of shader text and supplies the interface that generated shaders begin with.
 * Common declares VOut and both constant buffers, asking the hooks object for extra constants on
 * the way, so generators must place it ahead of code that names surf, fogp or c.
 */
#include "runtime/gpu/shaders/text.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/gpu/shaders/hooks.h"

namespace gpu::hlsl {

std::string F(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return std::string();
  // n leaves out the terminator, so 1023 characters still fit and 1024 take the long path.
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, n);
  // A long fragment (a hooks object's text, a deeply nested input) is kept
  // whole: a cut fragment would only make the shader fail to compile.
  std::string long_text(static_cast<size_t>(n) + 1, '\0');
  // The first vsnprintf consumed the argument list, so it has to be started again.
  va_start(args, format);
  std::vsnprintf(long_text.data(), long_text.size(), format, args);
  va_end(args);
  // Drops the terminator that vsnprintf wrote into the string's own length.
  long_text.pop_back();
  return long_text;
}

std::string Common() {
  std::string s =
      "\n"
      "struct VOut {\n"
      "    float4 pos : SV_Position;\n"
      "    float4 d0 : COLOR0;\n"
      "    float4 d1 : COLOR1;\n"
      "    float4 b0 : COLOR2;\n"
      "    float4 b1 : COLOR3;\n"
      "    float4 tc0 : TEXCOORD0;\n"
      "    float4 tc1 : TEXCOORD1;\n"
      "    float4 tc2 : TEXCOORD2;\n"
      "    float4 tc3 : TEXCOORD3;\n"
      "    float fogamt : TEXCOORD4;\n"
      "};\n"
      "cbuffer VC : register(b0) { float4 c[192]; };\n"
      "cbuffer DC : register(b1) {\n"
      "    float4 surf;\n"
      "    float4 fogp;\n"
      "    float4 fogcolor;\n"
      "    float4 misc;\n"
      "    float4 pc[18];\n"
      "    float4 tfactor;\n"
      "    float4 texsize[4];\n"
      "    float4 bumpmat[4];\n"
      "    float4 bumplum[4];\n"
      "    float4x4 wvp;\n";
  // Hook constants sit in the middle of DC, so their size moves the offsets of spread and
  // everything after it.
  s += Hooks().Constants();
  s += "    float4 spread[4];\n"
       "    float4x4 wv;\n"
       "    float4x4 wvn;\n"
       "    float4x4 tm[4];\n"
       "    float4 mat[5];\n"
       "    float4 amb;\n"
       "    float4 lt[56];\n"
       "};\n";
  return s;
}

}  // namespace gpu::hlsl
