// What the player and the log learn of shaders the system's HLSL compiler
// refuses. The first refusal of a run is logged in full (the compiler's
// whole message and the shader's text); every later one in one line, since
// a compiler that refuses one generated shader usually refuses many, and a
// frame capture (F3) writes every shader text of a frame. Each shader once.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace gpu::d3d12 {

// The first line of a compiler's message, without its line end.
std::string FirstLine(const std::string& message);

class CompileFailures {
 public:
  // The log lines for a refusal of the shader `key` (a hash of its profile,
  // entry point and text); none when that shader was refused before.
  std::vector<std::string> Refused(uint64_t key, const char* profile, const std::string& message,
                                   const std::string& text);
  size_t Count() const { return keys_.size(); }
  // The first line of the newest refusal's message.
  const std::string& Last() const { return last_; }

 private:
  std::unordered_set<uint64_t> keys_;
  std::string last_;
};

// Why the renderer cannot show the game when the system's compiler refuses
// `whose` shaders ("the renderer's shaders"): the compiler, and the first
// line of its `message` in brackets when there is one.
std::string RefusedShadersCause(const std::string& whose, const std::string& message);

}  // namespace gpu::d3d12
