/*
 * Maps names to objects through weak references under one private lock, so a name never keeps its
 * object alive and looking up an ended object gives none.
 */
#include <mutex>
#include <unordered_map>

#include "runtime/kernel/objects/handles.h"

namespace kernel {

namespace {
// Never destroyed, like every kernel table.
std::mutex& g_names_lock = *new std::mutex;
auto& g_names = *new std::unordered_map<std::string, std::weak_ptr<Object>>;
}  // namespace

void AddNamed(const std::string& name, std::shared_ptr<Object> object) {
  std::lock_guard<std::mutex> lock(g_names_lock);
  object->name = name;
  // Adding a name again replaces the object it led to.
  g_names[name] = object;
}

std::shared_ptr<Object> FindNamed(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_names_lock);
  auto it = g_names.find(name);
  return it == g_names.end() ? nullptr : it->second.lock();
}

}  // namespace kernel
