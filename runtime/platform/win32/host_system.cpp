/*
 * Describes the machine to its callers: the Windows name and build, the processor count, the
 * physical memory and the display adapters. Each query asks the system afresh and keeps nothing
 * between calls, so their order does not matter. A failed query gives a fallback such as
 * "unknown", 0 or an empty list instead of an error. OsName pieces its text together from registry
 * values.
 */
#include "runtime/platform/host_system.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

std::string RegistryText(HKEY key, const char* name) {
  char value[256] = {};
  // One byte is held back so that the zeroed last byte ends the text even if the stored value has
  // no terminator; a value over 255 bytes fails the query and gives "".
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return "";
  }
  return value;
}

DWORD RegistryNumber(HKEY key, const char* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD) {
    return 0;
  }
  return value;
}

}  // namespace

std::string OsName() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return "unknown";
  }
  std::string product = RegistryText(key, "ProductName");
  const std::string display = RegistryText(key, "DisplayVersion");
  const std::string build = RegistryText(key, "CurrentBuildNumber");
  const DWORD revision = RegistryNumber(key, "UBR");
  RegCloseKey(key);
  // Windows 11 still names itself Windows 10 there; its builds start at 22000.
  const size_t ten = product.find("Windows 10");
  // Build "22631" turns "Windows 10 Pro" into "Windows 11 Pro"; a missing build reads as 0 and
  // leaves the name alone.
  if (ten != std::string::npos && std::atoi(build.c_str()) > 21999)
    product.replace(ten, 10, "Windows 11");
  std::string name = product;
  if (!display.empty()) name += " " + display;
  if (!build.empty()) name += " (build " + build + "." + std::to_string(revision) + ")";
  using WineVersion = const char*(__cdecl*)();
  if (HMODULE ntdll = GetModuleHandleA("ntdll.dll")) {
    // Wine's ntdll exports this function; on Windows itself the lookup gives null and nothing is
    // added.
    if (auto wine = reinterpret_cast<WineVersion>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))) {
      name += std::string(" on Wine ") + wine();
    }
  }
  return name;
}

unsigned LogicalProcessors() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

uint64_t TotalMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullTotalPhys;
}

std::vector<Gpu> Gpus() {
  // The display adapters, each description once (an adapter is listed once
  // for each of its outputs).
  std::vector<Gpu> out;
  DISPLAY_DEVICEA device{};
  device.cb = sizeof device;
  for (DWORD i = 0; EnumDisplayDevicesA(nullptr, i, &device, 0); ++i) {
    const std::string name = device.DeviceString;
    const bool primary = (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
    auto known = std::find_if(out.begin(), out.end(), [&](const Gpu& g) { return g.name == name; });
    // Two cards of the same model also share one entry, primary if either is.
    if (known == out.end())
      out.push_back({name, primary});
    else
      known->primary = known->primary || primary;
    device.cb = sizeof device;
  }
  return out;
}

}  // namespace platform
