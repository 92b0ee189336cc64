// Entries, links and dependencies between packages.
#include <cstring>

#include "game/resources/guest_text.h"
#include "game/resources/package.h"
#include "game/resources/package_image.h"
#include "runtime/app/find_game/game_file_stop.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/strings.h"
#include "runtime/kernel/guest_strings.h"

using namespace game::resources;
namespace pk = game::resources::package;

namespace {

uint32_t Word(uint32_t package, uint32_t offset) {
  return guest::Read32(package + offset);
}

uint32_t Find(uint32_t package, uint32_t name) {
  const uint32_t table = Word(package, pk::kNames);
  const uint32_t strings = Word(package, pk::kStrings);
  for (uint32_t i = 0; i < Word(package, pk::kNameCount); ++i) {
    if (SameText(strings + guest::Read32(table + 8 * i + 4), name))
      return Word(package, pk::kData) + guest::Read32(table + 8 * i);
  }
  return 0;
}

uint32_t LinkName(uint32_t package, int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= Word(package, pk::kLinkCount)) return 0;
  return Word(package, pk::kStrings) + guest::Read32(Word(package, pk::kLinks) + 8 * index + 4);
}

// A chain ends at its end marker or at an offset whose word would not fit
// in the data block, and a chain that loops is walked no further than there
// are words in the block.
void PatchLink(uint32_t package, uint32_t text, uint32_t value) {
  const uint32_t table = Word(package, pk::kLinks);
  const uint32_t strings = Word(package, pk::kStrings);
  for (uint32_t i = 0; i < Word(package, pk::kLinkCount); ++i) {
    if (!SameText(strings + guest::Read32(table + 8 * i + 4), text)) continue;
    const uint32_t data = Word(package, pk::kData);
    const uint32_t size = Word(package, pk::kDataSize);
    uint32_t offset = guest::Read32(table + 8 * i);
    for (uint32_t n = 0; n < size / 4 && offset != pk::kEndOfChain && offset <= size - 4; ++n) {
      const uint32_t next = guest::Read32(data + offset);
      guest::Write32(data + offset, value);
      offset = next;
    }
    return;
  }
}

// Copies a link string into `scratch` and cuts it at its first ':'; returns
// the entry part (0 when there is none), or nothing when the string does not
// fit the buffer.
bool SplitLink(X86Context& ctx, uint32_t link, uint32_t scratch, uint32_t& entry) {
  const uint32_t length = TextLength(link, kScratchBytes);
  if (length >= kScratchBytes) {
    logx::Write(logx::kError, "package: a link string of over %u characters is skipped",
                kScratchBytes - 1);
    return false;
  }
  std::memmove(guest::Host(scratch), guest::Host(link), length + 1);
  entry = guest::Call(ctx, sub_000E34C0, {scratch, ':'});
  if (entry != 0) {
    guest::Write8(entry, 0);
    ++entry;
  }
  return true;
}

void ResolveLinks(X86Context& ctx, uint32_t list, uint32_t targets) {
  if (targets == 0) targets = list;
  for (uint32_t p = list; p != 0; p = Word(p, pk::kNext)) {
    for (uint32_t i = 0; i < Word(p, pk::kLinkCount); ++i) {
      const uint32_t link = LinkName(p, static_cast<int32_t>(i));
      uint32_t entry = 0;
      if (link == 0 || !SplitLink(ctx, link, kLinkScratch, entry)) continue;
      for (uint32_t q = targets; q != 0; q = Word(q, pk::kNext)) {
        if (!SameText(Word(q, pk::kName), kLinkScratch)) continue;
        const uint32_t value = entry ? Find(q, entry) : Word(q, pk::kData);
        PatchLink(p, link, value);
      }
    }
  }
}

void LoadDependencies(X86Context& ctx, uint32_t package, uint32_t list, uint32_t loader,
                      uint32_t argument) {
  if (list == 0) list = package;
  // Without a loader of the caller's, the package builder loads each
  // dependency into the list.
  if (loader == 0) argument = list;
  for (uint32_t i = 0; i < Word(package, pk::kLinkCount); ++i) {
    const uint32_t link = LinkName(package, static_cast<int32_t>(i));
    uint32_t entry = 0;
    if (link == 0 || !SplitLink(ctx, link, kDependencyScratch, entry)) continue;
    uint32_t last = list;
    bool present = false;
    for (uint32_t q = list; q != 0; q = Word(q, pk::kNext)) {
      last = q;
      if (SameText(Word(q, pk::kName), kDependencyScratch)) {
        present = true;
        break;
      }
    }
    if (present) continue;
    const uint32_t loaded = loader == 0
                                ? guest::Call(ctx, sub_00012130, {kDependencyScratch, argument})
                                : guest::CallAddress(ctx, loader, {kDependencyScratch, argument});
    // A dependency whose file breaks the format is damaged: the game cannot
    // go on without it. (One that is missing is left out, as the game does.)
    if (loaded == 0 && !LastPackageRefusal().empty())
      app::StopForGameFile(kernel::ReadCString(kDependencyScratch, kScratchBytes),
                           "is damaged (" + LastPackageRefusal() + ")");
    if (loaded == 0) continue;
    guest::Write32(loaded + pk::kNext, 0);
    guest::Write32(last + pk::kNext, loaded);
    LoadDependencies(ctx, loaded, list, loader, argument);
  }
}

}  // namespace

GUEST_FUNCTION(00011A40) {
  ctx.eax = Find(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(00011AC0) {
  ctx.eax = LinkName(guest::Arg(ctx, 0), static_cast<int32_t>(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

GUEST_FUNCTION(00011AE0) {
  PatchLink(guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

GUEST_FUNCTION(00011DF0) {
  ResolveLinks(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(00012140) {
  LoadDependencies(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2),
                   guest::Arg(ctx, 3));
  guest::Return(ctx);
}
