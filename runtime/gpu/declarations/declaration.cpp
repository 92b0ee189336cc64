#include "runtime/gpu/declarations/declaration.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace gpu {

uint32_t ElementSize(uint32_t type) {
  if (type == kTypeNone) return 0;
  // Three floats, whatever the component nibble says: the homogeneous third
  // is stored after the two coordinates.
  if (type == kTypeFloat2H) return 12;
  const uint32_t components = (type >> 4) & 0xF;
  switch (type & 0xF) {
    case 0:
    case 6:
      return 4;  // packed into one word
    case 1:
    case 5:
      return 2 * components;
    case 4:
      return components;
    default:
      return 4 * components;
  }
}

namespace {

enum TokenKind : uint32_t { kStream = 1, kRegister = 2, kConstants = 4 };

constexpr uint32_t kFlagBit = 1u << 28;
constexpr uint32_t kSkipBytesBit = 1u << 27;
constexpr size_t kConstantTokens = 4;

}  // namespace

void ParseDeclaration(VertexShader& shader) {
  shader.strides.fill(0);
  const std::vector<uint32_t>& tokens = shader.declaration;
  uint32_t stream = 0, offset = 0;
  for (size_t i = 0; i < tokens.size() && tokens[i] != kDeclarationEnd; ++i) {
    const uint32_t token = tokens[i];
    switch (token >> 29) {
      case kStream:
        if (token & kFlagBit) break;
        shader.strides[stream] = std::max(shader.strides[stream], offset);
        stream = token & 0xF;
        // A stream selected again continues after the elements it already has.
        offset = shader.strides[stream];
        break;
      case kRegister: {
        const uint32_t count_or_type = (token >> 16) & 0xFF;
        if (token & kFlagBit) {
          offset += (token & kSkipBytesBit) ? count_or_type : 4 * count_or_type;
        } else if (count_or_type != kTypeNone) {
          shader.inputs[token & 0xF] = {stream, offset, count_or_type};
          offset += ElementSize(count_or_type);
        }
        break;
      }
      case kConstants: {
        const uint32_t count = (token >> 25) & 0xF;
        const uint32_t first = token & 0xFF;
        // A record needs its four values and one more token after them.
        for (uint32_t j = 0; j < count && tokens.size() - i >= kConstantTokens + 1; ++j) {
          DeclaredConstant c{first + j, {}};
          for (size_t k = 0; k < kConstantTokens; ++k) {
            c.value[k] = std::bit_cast<float>(tokens[i + 1 + k]);
          }
          shader.constants.push_back(c);
          i += kConstantTokens;
        }
        break;
      }
      default:
        break;
    }
  }
  shader.strides[stream] = std::max(shader.strides[stream], offset);
}

}  // namespace gpu
