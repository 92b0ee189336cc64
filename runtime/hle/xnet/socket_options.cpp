/*
 * Maps a guest level and option number to the host's option, or to nothing when there is no
 * counterpart.
 */
#include "runtime/hle/xnet/socket_options.h"

namespace xnet {

namespace {
constexpr uint32_t kSocketLevel = 0xFFFF;
constexpr uint32_t kTcpLevel = 6;
constexpr uint32_t kTcpNoDelay = 1;
}  // namespace

std::optional<platform::Option> TranslateOption(uint32_t level, uint32_t option) {
  using platform::Option;
  // An option number counts only together with its level: 1 means no-delay at level 6, but at
  // 0xFFFF it matches no case and gives an empty result.
  if (level == kTcpLevel && option == kTcpNoDelay) return Option::kNoDelay;
  if (level != kSocketLevel) return std::nullopt;
  switch (option) {
    case 0x4:
      return Option::kReuseAddress;
    case 0x20:
      return Option::kBroadcast;
    case 0x1001:
      return Option::kSendBuffer;
    case 0x1002:
      return Option::kReceiveBuffer;
    case 0x1007:
      return Option::kError;
    case 0x80:
      return Option::kLinger;
    default:
      return std::nullopt;
  }
}

}  // namespace xnet
