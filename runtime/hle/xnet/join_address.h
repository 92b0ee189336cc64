// The configured join address: a host name or dotted address of a peer to
// reach across the internet, resolved again only when the setting changes.
#pragma once

#include <cstdint>
#include <string>

namespace xnet {

// The address of the join setting, 0 when it is empty or names nothing.
uint32_t JoinAddress();

// How often the setting has been resolved in this process.
uint32_t JoinLookups();

}  // namespace xnet
