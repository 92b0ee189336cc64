#include "runtime/kernel/objects/handles.h"

#include <mutex>
#include <unordered_map>

#include "runtime/kernel/threads/thread.h"

namespace kernel {

namespace {
// Tables live until the process ends (never destroyed): threads still running
// at exit must not find them torn down.
std::mutex& g_handles_lock = *new std::mutex;
auto& g_handles = *new std::unordered_map<uint32_t, std::shared_ptr<Object>>;
uint32_t g_next_handle = kFirstHandle;
}  // namespace

uint32_t NewHandle(std::shared_ptr<Object> object) {
  std::lock_guard<std::mutex> lock(g_handles_lock);
  const uint32_t handle = g_next_handle;
  g_next_handle += 4;
  g_handles.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<Object> FromHandle(uint32_t handle) {
  if (handle == kCurrentThreadHandle) return CurrentRef();
  std::lock_guard<std::mutex> lock(g_handles_lock);
  auto it = g_handles.find(handle);
  return it == g_handles.end() ? nullptr : it->second;
}

bool CloseHandle(uint32_t handle) {
  std::shared_ptr<Object> dropped;  // released after the lock
  std::lock_guard<std::mutex> lock(g_handles_lock);
  auto it = g_handles.find(handle);
  if (it == g_handles.end()) return false;
  dropped = std::move(it->second);
  g_handles.erase(it);
  return true;
}

uint32_t DuplicateHandle(uint32_t handle) {
  std::shared_ptr<Object> object = FromHandle(handle);
  return object ? NewHandle(std::move(object)) : 0;
}

}  // namespace kernel
