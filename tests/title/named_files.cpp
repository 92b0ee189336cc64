// Every file the title's tables name is on its disc: a plain file, or a
// member of a bank file on the disc. The game looks a name up in its loaded
// banks and cached files first and then on the disc, so a name the disc
// lacks shows only on the route that finds the cache without it; the
// builder refuses such a title instead. For the same reason no name stands
// for two different members: the resource cache keeps what it loaded by
// name for as long as a mode lasts, so a later round would be given the
// first bank's member in place of its own.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>

#include "tests/title/choices.h"
#include "tests/title/fighters.h"
#include "tests/title/round_names.h"
#include "tests/title/title.h"

namespace title {

namespace {

constexpr size_t kBankHeader = 32, kBankEntry = 32, kEntryName = 20;

uint32_t Word(const Bytes& b, size_t at) {
  if (at + 4 > b.size()) throw std::runtime_error("a bank's header runs past its bytes");
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

bool IsBank(const std::string& name) {
  return name.find(kBankExtension) != std::string::npos;
}

// The members of a bank file by name (without a leading '/'), each the
// bytes the bank stores for it.
std::map<std::string, std::span<const uint8_t>> MemberTable(const Bytes& bank) {
  std::map<std::string, std::span<const uint8_t>> members;
  const uint32_t count = Word(bank, 4), table = Word(bank, 8);
  for (uint32_t k = 0; k < count; ++k) {
    const size_t at = table + kBankEntry * k;
    if (at + kBankEntry > bank.size() || at < kBankHeader)
      throw std::runtime_error("a bank's table runs past its bytes");
    std::string name(reinterpret_cast<const char*>(&bank[at]), kEntryName);
    name.resize(std::strlen(name.c_str()));
    if (!name.empty() && name[0] == '/') name.erase(0, 1);
    const size_t offset = Word(bank, at + 20), size = Word(bank, at + 24);
    if (offset > bank.size() || size > bank.size() - offset)
      throw std::runtime_error("a bank's member runs past its bytes");
    members[name] = std::span(bank).subspan(offset, size);
  }
  return members;
}

std::set<std::string> Members(const Bytes& bank) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : MemberTable(bank)) names.insert(name);
  return names;
}

// A file name among the image's strings: a name with an extension, neither
// a suffix, a format nor a text.
bool NamesAFile(const std::string& text) {
  const size_t dot = text.find('.');
  return dot != std::string::npos && dot > 0 && dot + 1 < text.size() &&
         text.find_first_of("% ") == std::string::npos;
}

// Names of files (a bank's notes have none) that two banks give members
// of different bytes.
std::string NamesOfTwoMembers(const DiscFiles& files) {
  std::map<std::string, std::pair<const std::string*, std::span<const uint8_t>>> first;
  std::string clashes;
  for (const auto& [file, bank] : files) {
    if (!IsBank(file)) continue;
    for (const auto& [name, bytes] : MemberTable(bank)) {
      if (!NamesAFile(name)) continue;
      const auto [at, fresh] = first.try_emplace(name, &file, bytes);
      if (!fresh && !std::ranges::equal(at->second.second, bytes))
        clashes += " \"" + name + "\" (" + *at->second.first + ", " + file + ")";
    }
  }
  return clashes;
}

}  // namespace

void CheckNamedFiles(const DiscFiles& files) {
  std::set<std::string> members;
  for (const auto& [name, bytes] : files)
    if (IsBank(name)) members.merge(Members(bytes));
  std::string missing;
  const auto expect = [&](const std::string& name, bool found) {
    if (!found) missing += " \"" + name + "\"";
  };
  const auto on_disc = [&](const std::string& name) {
    expect(name, files.count(name) != 0 || members.count(name) != 0);
  };
  for (const ImageString& s : kImageStrings)
    if (NamesAFile(s.text)) on_disc(s.text);
  // The round's files for every stage and fighter a match or a demo may
  // draw, and in every stage's scene file the stage's model, which the
  // round's program makes by name once the file is read.
  std::set<int32_t> stages(std::begin(kDemoStages), std::end(kDemoStages));
  stages.insert({kStageScene, kSecondStageScene});
  for (int32_t scene : stages) {
    const std::string file = RoundFileName(kSceneKind, scene, 0);
    const auto found = files.find(file);
    expect(file, found != files.end());
    if (found == files.end()) continue;
    const std::set<std::string> held = Members(found->second);
    for (const char* suffix : {".dat", ".lnk"})
      expect(file + ": " + StageResource(scene) + suffix,
             held.count(StageResource(scene) + std::string(suffix)));
  }
  std::set<int32_t> identities(std::begin(kDemoIdentities), std::end(kDemoIdentities));
  identities.insert(std::begin(kFighterIdentities), std::end(kFighterIdentities));
  for (int32_t identity : identities)
    for (int32_t number : {kBaseNumber, kExtraNumber, kFighterVariants[0], kFighterVariants[1]})
      on_disc(RoundFileName(kFighterKind, identity, number));
  // The files every round loads beside its selection.
  on_disc(RoundFileName(kCommonKind, 0, 0));
  on_disc(RoundFileName(kFighterKind, 0, 0));
  if (!missing.empty())
    throw std::runtime_error("the title's tables name files its disc lacks:" + missing);
  if (const std::string clashes = NamesOfTwoMembers(files); !clashes.empty())
    throw std::runtime_error("the title's banks give one name to different members:" + clashes);
}

}  // namespace title
