/*
 * Formats what is logged and shown when a shader is refused. CompileFailures remembers the refused
 * keys and the newest message's first line, and the size of its key set decides between the full
 * report and the short one.
 */
#include "runtime/gpu/d3d12/logic/compile_failures.h"

#include <cstdio>

namespace gpu::d3d12 {

std::string FirstLine(const std::string& message) {
  const size_t end = message.find_first_of("\r\n");
  return end == std::string::npos ? message : message.substr(0, end);
}

std::vector<std::string> CompileFailures::Refused(uint64_t key, const char* profile,
                                                  const std::string& message,
                                                  const std::string& text) {
  // A repeated key returns before last_ changes, so Last() still describes the newest distinct
  // shader.
  if (!keys_.insert(key).second) return {};
  last_ = FirstLine(message);
  char head[96];
  std::snprintf(head, sizeof head, "d3d12: %s shader %016llX does not compile: ", profile,
                static_cast<unsigned long long>(key));
  // The key is already in the set, so a size of one means the first refusal.
  if (keys_.size() > 1) return {head + last_};
  std::string whole = message;
  while (!whole.empty() && (whole.back() == '\n' || whole.back() == '\r')) whole.pop_back();
  return {head + whole,
          "d3d12: its text (later refusals are logged in one line each; F3 captures a frame's "
          "shaders):\n" +
              text};
}

std::string RefusedShadersCause(const std::string& whose, const std::string& message) {
  // "error X3000: syntax error." ends up as "(error X3000: syntax error)".
  std::string reason = FirstLine(message);  // inside brackets, without its own full stop
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  std::string cause = "this system's HLSL compiler (d3dcompiler_47.dll) refuses " + whose;
  return reason.empty() ? cause : cause + " (" + reason + ")";
}

}  // namespace gpu::d3d12
