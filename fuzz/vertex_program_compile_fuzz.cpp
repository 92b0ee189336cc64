// Vertex-program translation and the one shader compiler: the text of any
// program goes through the compile. A compiler error is an answer; only a
// crash, a sanitizer report or an error with no message is a fault. The
// compiler's own work makes this target slow; vertex_program fuzzes the
// translation alone at full speed.
#include <functional>
#include <unordered_set>

#include "fuzz/vertex_program_input.h"
#include "runtime/gpu/shaders/compile.h"
#include "runtime/gpu/shaders/generate.h"

std::vector<fuzz::Bytes> fuzz::Seeds() {
  return VertexProgramSeeds();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::VertexProgramInput in = fuzz::ReadVertexProgram(data, size);
  const std::string text = gpu::VertexProgramHlsl(in.words, in.mask, in.conversions);
  FUZZ_CHECK(!text.empty());
  // Many programs translate to a text already compiled; the compile of the
  // same text gives the same answer.
  static std::unordered_set<size_t> s_compiled;
  if (!s_compiled.insert(std::hash<std::string>{}(text)).second) return 0;
  const gpu::CompiledShader shader = gpu::CompileHlsl(text, gpu::ShaderStage::kVertex);
  FUZZ_CHECK(shader.ok() || !shader.error.empty());
  return 0;
}
