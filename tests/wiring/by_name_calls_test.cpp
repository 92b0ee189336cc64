// Every fixed guest address that production code (game/, runtime/) passes to
// guest::CallAddress, kernel::CallGuest or x86_icall, as a literal or as a
// named constant, is listed here. Such a call is wrong in two cases: the
// address names a routine of this program (it is registered in the function
// map, so it is built and has a sub_ name to call), or nothing at all is
// registered there (the call would trap). The few addresses that stay are in
// the table of exceptions below, each with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"

namespace {

namespace fs = std::filesystem;

struct Exception {
  uint32_t address;
  const char* reason;
};

// The console's graphics, controller, launch and sound libraries: the
// runtime stands in for them strongly (GUEST_REPLACEMENT), so no test binary
// can define their names again; the game reaches them at the library's
// address, where the tests that watch those calls record them.
constexpr const char* kLibrary = "console-library stand-in, reached at the library's address";

// Addresses that are called by address on purpose.
constexpr Exception kExceptions[] = {
    {0xEAAC0, kLibrary},   // Clear
    {0xEF4D0, kLibrary},   // Present
    {0xEC970, kLibrary},   // DrawVerticesUP
    {0xEB180, kLibrary},   // GetBackBuffer
    {0xEB1D0, kLibrary},   // the render target
    {0xEB1F0, kLibrary},   // the depth surface
    {0xEAFD0, kLibrary},   // SetMaterial
    {0xF0390, kLibrary},   // CreateDevice
    {0xED160, kLibrary},   // the chip method write
    {0xED970, kLibrary},   // render state 137
    {0xED850, kLibrary},   // render state 139
    {0xEE5C0, kLibrary},   // render state 143
    {0xED6F0, kLibrary},   // render state 159
    {0xEF990, kLibrary},   // push-buffer block begin
    {0xEF9B0, kLibrary},   // push-buffer block end
    {0xEF9C0, kLibrary},   // push-buffer upkeep
    {0x13A410, kLibrary},  // XInitDevices
    {0xDF50B, kLibrary},   // the image launch
    {0xFD591, kLibrary},   // the sound stream's pause hook
    {0xFD674, kLibrary},   // the sound stream's volume hook
    {0xECAD0, kLibrary},   // DrawIndexedVertices (the mesh draw)
    {0xECB70, kLibrary},   // DrawVertices (the mesh draw)
    {0xEB370, kLibrary},   // SetTexture
    {0xEB520, kLibrary},   // SetPalette
    {0x16C50, "the screen clear, which the runtime wraps strongly around the game's own body"},
    {0xFFFF0003, "a synthetic id of the video-player library, which this title never links"},
};

struct Source {
  std::string path;  // relative to the source root
  std::string text;
};

std::vector<Source> ReadSources() {
  const fs::path root = TARNWICK_SOURCE_DIR;
  std::vector<Source> out;
  for (const char* top : {"game", "runtime"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / top)) {
      if (!e.is_regular_file()) continue;
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(e.path());
      std::stringstream ss;
      ss << in.rdbuf();
      out.push_back({fs::relative(e.path(), root).generic_string(), ss.str()});
    }
  }
  return out;
}

std::string Folder(const std::string& path) {
  return path.substr(0, path.find_last_of('/'));
}

// Named constants: `constexpr uint32_t kName = 0x...` (several may share one
// declaration), and aliases `kName = other::kOther`.
struct Constant {
  std::string path;
  std::string value;  // a literal, or the name of another constant
};
std::multimap<std::string, Constant> Constants(const std::vector<Source>& sources) {
  std::multimap<std::string, Constant> out;
  const std::regex declaration(R"(constexpr\s+(?:std::)?uint32_t\s+([^;]*);)");
  const std::regex item(R"((k\w+)\s*=\s*((?:0x[0-9A-Fa-f]+)|(?:[\w:]*k\w+)))");
  for (const Source& s : sources) {
    for (auto d = std::sregex_iterator(s.text.begin(), s.text.end(), declaration);
         d != std::sregex_iterator(); ++d) {
      const std::string body = (*d)[1];
      for (auto i = std::sregex_iterator(body.begin(), body.end(), item);
           i != std::sregex_iterator(); ++i) {
        out.insert({(*i)[1], {s.path, (*i)[2]}});
      }
    }
  }
  return out;
}

// The value of `name` as the file at `path` sees it: its own constant first,
// then one of its folder, then the only one in the tree.
std::optional<uint32_t> Resolve(const std::multimap<std::string, Constant>& constants,
                                const std::string& path, std::string name, int depth = 0) {
  if (depth > 4) return std::nullopt;
  if (name.rfind("0x", 0) == 0) return static_cast<uint32_t>(std::stoul(name, nullptr, 16));
  name = name.substr(name.find_last_of(':') + 1);
  const auto [lo, hi] = constants.equal_range(name);
  const Constant* pick = nullptr;
  for (auto it = lo; it != hi && !pick; ++it)
    if (it->second.path == path) pick = &it->second;
  for (auto it = lo; it != hi && !pick; ++it)
    if (Folder(it->second.path) == Folder(path)) pick = &it->second;
  if (!pick) {
    std::set<std::string> values;
    for (auto it = lo; it != hi; ++it) values.insert(it->second.value);
    if (values.size() != 1) return std::nullopt;
    pick = &lo->second;
  }
  return Resolve(constants, pick->path, pick->value, depth + 1);
}

// The argument of a call that names its target: the second of CallAddress
// and CallGuest, the third of x86_icall.
std::string TargetArgument(const std::string& text, size_t open, int index) {
  int depth = 0, arg = 0;
  std::string current;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '{' || c == '[') {
      if (depth++ == 0) continue;
    } else if (c == ')' || c == '}' || c == ']') {
      if (--depth == 0) return arg == index ? current : "";
    } else if (c == ',' && depth == 1) {
      if (arg++ == index) return current;
      current.clear();
      continue;
    }
    if (arg == index) current += c;
  }
  return "";
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\n");
  const size_t b = s.find_last_not_of(" \t\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

struct Site {
  std::string where;  // path:line
  std::string name;
  uint32_t address;
};

// The fixed addresses passed at call sites: literals, and names of the
// kName form (both arms of a conditional).
std::vector<Site> FixedAddressCalls(const std::vector<Source>& sources,
                                    const std::multimap<std::string, Constant>& constants,
                                    std::vector<std::string>& unresolved) {
  std::vector<Site> out;
  const std::regex call(R"(\b(CallAddress|CallGuest|x86_icall)\s*\()");
  const std::regex fixed(R"(^(0x[0-9A-Fa-f]+)u?$|^((?:\w+::)*k\w+)$)");
  for (const Source& s : sources) {
    for (auto m = std::sregex_iterator(s.text.begin(), s.text.end(), call);
         m != std::sregex_iterator(); ++m) {
      const size_t open = m->position(0) + m->length(0) - 1;
      const std::string target = Trim(TargetArgument(s.text, open, (*m)[1] == "x86_icall" ? 2 : 1));
      std::vector<std::string> parts{target};
      if (const size_t q = target.find('?'); q != std::string::npos) {
        const size_t colon = target.find(':', q);
        if (colon != std::string::npos && target[colon + 1] != ':') {
          parts = {Trim(target.substr(q + 1, colon - q - 1)), Trim(target.substr(colon + 1))};
        }
      }
      const size_t line = 1 + std::count(s.text.begin(), s.text.begin() + m->position(0), '\n');
      const std::string where = s.path + ":" + std::to_string(line);
      for (const std::string& part : parts) {
        std::smatch f;
        if (!std::regex_match(part, f, fixed)) continue;  // an address read or computed: data
        const auto value = Resolve(constants, s.path, part);
        if (!value) {
          unresolved.push_back(where + ": " + part);
          continue;
        }
        out.push_back({where, part, *value});
      }
    }
  }
  return out;
}

TEST(ByNameCalls, FixedAddressesNameNoBuiltRoutineAndNoEmptyAddress) {
  const std::vector<Source> sources = ReadSources();
  ASSERT_GT(sources.size(), 1000u) << "the sources were not found under " << TARNWICK_SOURCE_DIR;
  const auto constants = Constants(sources);
  std::vector<std::string> unresolved;
  const std::vector<Site> sites = FixedAddressCalls(sources, constants, unresolved);
  EXPECT_TRUE(unresolved.empty()) << "call targets whose value the check cannot tell:\n"
                                  << testing::PrintToString(unresolved);

  std::set<uint32_t> registered;
  for (const X86FuncMapping* m = X86FuncMappings(); m->host; ++m) registered.insert(m->guest);
  std::map<uint32_t, const char*> excepted;
  for (const Exception& e : kExceptions) excepted[e.address] = e.reason;

  std::set<uint32_t> used_exceptions;
  for (const Site& site : sites) {
    if (excepted.count(site.address)) {
      used_exceptions.insert(site.address);
      continue;
    }
    // A kernel export's thunk is the console's own import, not a routine here.
    if (site.address >= dispatch::kKernelThunkBase &&
        site.address < dispatch::kKernelThunkBase + 4 * dispatch::kExportCount) {
      continue;
    }
    if (registered.count(site.address)) {
      ADD_FAILURE() << site.where << ": " << site.name << " = 0x" << std::hex << site.address
                    << " is a routine of this program: call its sub_ name";
    } else {
      ADD_FAILURE() << site.where << ": " << site.name << " = 0x" << std::hex << site.address
                    << ": nothing is registered at this address";
    }
  }
  // An exception that no call needs any more goes from the table.
  for (const Exception& e : kExceptions) {
    EXPECT_TRUE(used_exceptions.count(e.address))
        << "0x" << std::hex << e.address << " is excepted, but no call passes it (" << e.reason
        << ")";
  }
}

}  // namespace
