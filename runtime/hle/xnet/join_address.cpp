/*
 * Caches the address of the join setting, keyed by its trimmed text. The setting is copied under
 * the UI lock, which this code releases before taking g_join_lock, so a slow lookup delays other
 * callers here without holding the UI lock itself.
 */
#include "runtime/hle/xnet/join_address.h"

#include <mutex>

#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/hle/xnet/addressing.h"
#include "runtime/platform/sockets.h"

namespace xnet {

namespace {
std::mutex g_join_lock;
std::string g_join_text;
uint32_t g_join_address = 0;
uint32_t g_lookups = 0;

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
}  // namespace

uint32_t JoinAddress() {
  std::string text;
  {
    std::lock_guard<std::recursive_mutex> ui(app::UiLock());
    text = Trimmed(app::Get().join_ip);
  }
  std::lock_guard<std::mutex> lock(g_join_lock);
  if (text == g_join_text) return g_join_address;
  // The text is stored before the lookup, so a name that resolves to nothing is remembered as 0
  // and not tried again until the setting changes.
  g_join_text = text;
  g_join_address = 0;
  if (!text.empty()) {
    ++g_lookups;
    const std::vector<uint32_t> found = platform::Resolve(text);
    if (!found.empty()) g_join_address = found.front();
    logx::Write(logx::kTrace, "xnet: join %s -> %s", text.c_str(),
                found.empty() ? "not found" : Dotted(g_join_address).c_str());
  }
  return g_join_address;
}

uint32_t JoinLookups() {
  std::lock_guard<std::mutex> lock(g_join_lock);
  return g_lookups;
}

}  // namespace xnet
