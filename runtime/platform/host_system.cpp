/*
 * Reads host facts from os-release, uname, sysconf, sysinfo and the Vulkan loader, each query
 * standing alone with no shared state. Failures turn into a plain fallback value: "unknown", 1
 * processor, 0 bytes or an empty device list. The device query takes its Vulkan entry points
 * through vkGetInstanceProcAddr at run time and undoes its steps in reverse order.
 */
#include "runtime/platform/host_system.h"

#include <dlfcn.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vulkan/vulkan.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

std::string Unquote(std::string v) {
  // The size check keeps a lone quote, which is both first and last character, from counting as a
  // pair.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::string OsReleaseName(const std::string& text) {
  std::istringstream in(text);
  std::string line, pretty, name;
  while (std::getline(in, line)) {
    // Searching backwards from position 0 is a prefix test, so the NAME= check below does not
    // match inside PRETTY_NAME=. When a key appears twice, the later line wins.
    if (line.rfind("PRETTY_NAME=", 0) == 0) pretty = Unquote(line.substr(12));
    if (line.rfind("NAME=", 0) == 0) name = Unquote(line.substr(5));
  }
  return pretty.empty() ? name : pretty;
}

std::string OsName() {
  std::ifstream in("/etc/os-release");
  std::stringstream text;
  text << in.rdbuf();
  std::string name = OsReleaseName(text.str());
  if (name.empty()) name = "unknown";
  struct utsname u {};
  if (::uname(&u) == 0) name += std::string(" (") + u.sysname + " " + u.release + ")";
  return name;
}

unsigned LogicalProcessors() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

uint64_t TotalMemoryBytes() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return 0;
  // totalram counts units of mem_unit bytes; widening it first keeps the product from overflowing
  // where the field has 32 bits.
  return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

std::vector<Gpu> Gpus() {
  std::vector<Gpu> out;
  // Loaded only for this report, so the program does not need the loader
  // to start.
  void* lib = ::dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return out;
  auto get = reinterpret_cast<PFN_vkGetInstanceProcAddr>(::dlsym(lib, "vkGetInstanceProcAddr"));
  auto create =
      get ? reinterpret_cast<PFN_vkCreateInstance>(get(nullptr, "vkCreateInstance")) : nullptr;
  VkInstance instance = VK_NULL_HANDLE;
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.apiVersion = VK_API_VERSION_1_0;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  if (create && create(&info, nullptr, &instance) == VK_SUCCESS) {
    auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(
        get(instance, "vkEnumeratePhysicalDevices"));
    auto properties = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(
        get(instance, "vkGetPhysicalDeviceProperties"));
    auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(get(instance, "vkDestroyInstance"));
    uint32_t count = 0;
    // The first call gives only the count, which sizes the array that the second call fills.
    if (enumerate && properties && enumerate(instance, &count, nullptr) == VK_SUCCESS) {
      std::vector<VkPhysicalDevice> devices(count);
      enumerate(instance, &count, devices.data());
      for (uint32_t i = 0; i < count; ++i) {
        VkPhysicalDeviceProperties p;
        properties(devices[i], &p);
        const std::string name = p.deviceName;
        // Two identical cards share a name and become one entry; the first one added is primary
        // because the list is still empty then.
        if (std::none_of(out.begin(), out.end(), [&](const Gpu& g) { return g.name == name; }))
          out.push_back({name, out.empty()});
      }
    }
    // Has to come before dlclose, which may unload the code this pointer leads to.
    if (destroy) destroy(instance, nullptr);
  }
  ::dlclose(lib);
  return out;
}

}  // namespace platform
