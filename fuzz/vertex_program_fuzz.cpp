// Vertex-program translation: guest program words to HLSL. Any words, mask
// and conversions give a text, and the same text every time: the renderers
// key a program's shader by those three alone. A crash, a sanitizer report,
// an empty text or a second text that differs is a fault. The compile of the
// text is vertex_program_compile's.
#include "fuzz/vertex_program_input.h"
#include "runtime/gpu/shaders/generate.h"

std::vector<fuzz::Bytes> fuzz::Seeds() {
  return VertexProgramSeeds();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::VertexProgramInput in = fuzz::ReadVertexProgram(data, size);
  const std::string text = gpu::VertexProgramHlsl(in.words, in.mask, in.conversions);
  FUZZ_CHECK(!text.empty());
  FUZZ_CHECK(gpu::VertexProgramHlsl(in.words, in.mask, in.conversions) == text);
  return 0;
}
