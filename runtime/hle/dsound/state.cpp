/*
 * Holds the one definition of the shared state and a lookup by object address.
 */
#include "runtime/hle/dsound/state.h"

namespace dsound {

std::recursive_mutex g_lock;
std::map<uint32_t, Voice>& g_voices = *new std::map<uint32_t, Voice>;
uint32_t g_ds = 0;
bool g_started = false;
Vec3 g_listener{0, 0, 0};
Vec3 g_front{0, 0, 1};
Vec3 g_top{0, 1, 0};
std::deque<Done>& g_done = *new std::deque<Done>;
std::condition_variable_any& g_done_cv = *new std::condition_variable_any;
std::atomic<int64_t> g_pumped{0};

Voice* Find(uint32_t object) {
  // Unlike operator[], find adds no blank voice for an unknown object.
  auto it = g_voices.find(object);
  return it == g_voices.end() ? nullptr : &it->second;
}

}  // namespace dsound
