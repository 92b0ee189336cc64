// The guest's socket option and control numbers, and their host
// counterparts. A number without a counterpart never reaches the host.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/platform/sockets.h"

namespace xnet {

constexpr uint32_t kFionbio = 0x8004667E;
constexpr uint32_t kFionread = 0x4004667F;

std::optional<platform::Option> TranslateOption(uint32_t level, uint32_t option);

// Guest flags of recv and send: out of band, peek and do-not-route; the
// rest are dropped.
inline int TransferFlags(uint32_t flags) {
  return static_cast<int>(flags & (platform::kOutOfBand | platform::kPeek | platform::kDontRoute));
}

}  // namespace xnet
