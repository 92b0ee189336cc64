#include "runtime/gpu/shaders/compile.h"

// The installed glslang is built with its HLSL front end; its header shows
// the HLSL-only settings only under this switch.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1
#endif
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <mutex>

namespace gpu {
namespace {

EShLanguage Language(ShaderStage stage) {
  switch (stage) {
    case ShaderStage::kVertex:
      return EShLangVertex;
    case ShaderStage::kPixel:
      return EShLangFragment;
    case ShaderStage::kGeometry:
      return EShLangGeometry;
    default:
      return EShLangCompute;
  }
}

void InitializeOnce() {
  static std::once_flag once;
  // The process state is kept for the life of the process: shaders compile
  // until the end, and finalising would race a late compile.
  std::call_once(once, [] { glslang::InitializeProcess(); });
}

// Anything glslang chose to say: the only warning seen in practice is the one
// for a missing entry point, which would otherwise "succeed" with an empty body.
bool Spoke(const char* log) {
  return log && *log;
}

}  // namespace

CompiledShader CompileHlsl(std::string_view text, ShaderStage stage) {
  InitializeOnce();
  CompiledShader result;
  const EShLanguage language = Language(stage);
  const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules |
                                                 EShMsgReadHlsl | EShMsgHlslOffsets);

  glslang::TShader shader(language);
  const char* source = text.data();
  const int length = static_cast<int>(text.size());
  shader.setStringsWithLengths(&source, &length, 1);
  shader.setEntryPoint("main");
  shader.setSourceEntryPoint("main");
  // Vulkan 1.0 rejects the HLSL packing of constant buffers; 1.2 and later
  // break structured buffers in this glslang.
  shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_1);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_3);
  shader.setHlslIoMapping(true);
  shader.setShiftBinding(glslang::EResUbo, kConstantBindingBase);
  shader.setShiftBinding(glslang::EResTexture, kTextureBindingBase);
  shader.setShiftBinding(glslang::EResSampler, kSamplerBindingBase);
  shader.setShiftBinding(glslang::EResUav, kStorageBindingBase);
  shader.setDxPositionW(true);

  const bool parsed = shader.parse(GetDefaultResources(), 100, false, messages);
  if (!parsed || Spoke(shader.getInfoLog())) {
    result.error = std::string(shader.getInfoLog()) + shader.getInfoDebugLog();
    return result;
  }
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages) || Spoke(program.getInfoLog()) || !program.mapIO()) {
    result.error = std::string(program.getInfoLog()) + program.getInfoDebugLog();
    if (result.error.empty()) result.error = "binding assignment failed";
    return result;
  }

  glslang::SpvOptions options;
  options.validate = true;
  // HLSL needs legalisation (textures passed to functions), which runs with the optimiser.
  options.disableOptimizer = false;
  spv::SpvBuildLogger logger;
  std::vector<unsigned> words;
  glslang::GlslangToSpv(*program.getIntermediate(language), words, &logger, &options);
  std::string spoken = logger.getAllMessages();
  if (!spoken.empty() || words.empty()) {
    result.error = spoken.empty() ? "no code generated" : spoken;
    return result;
  }
  result.words.assign(words.begin(), words.end());
  return result;
}

}  // namespace gpu
