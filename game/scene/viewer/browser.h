// The viewer's file browser and the tools it hands a chosen file to.
//
// ViewerBrowser (720 bytes, GameHeap): path component i (1..23) at +24 i,
// each at most 23 characters; +576 depth, +580 cursor row, +584 scroll
// (float), +588 last row of the previous listing, +592 non-zero while an
// action owns the browser, +596 action category 0..2, +600 the chosen path
// (120 bytes).
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::scene::viewer {

constexpr uint32_t kComponentSize = 24, kMaxDepth = 23, kPathSize = 120;
constexpr uint32_t kBrowserDepth = 576, kBrowserCursor = 580, kBrowserScroll = 584,
                   kBrowserLastRow = 588, kBrowserBusy = 592, kBrowserCategory = 596,
                   kBrowserChosen = 600;

// An entry of a directory listing as the browser reads it (guest record).
constexpr uint32_t kListingKind = 20, kListingName = 24;
constexpr uint32_t kListingDirectory = 1;

// The directory listing the browser walks. The game's own enumeration only
// answers that it started and never fills an entry, so by default the listing
// starts and is empty; a test binary may define these strongly.
bool ListingStart(X86Context& ctx, uint32_t path);
uint32_t ListingNext(X86Context& ctx);  // guest address of an entry, or 0 at the end
void ListingEnd(X86Context& ctx);

// Spawn state of the game image's data segment.
constexpr uint32_t kSpawnField = 0x9A739C, kSpawnCount = 0x960854, kSpawnOffset = 0x9A733C,
                   kSpawnPosition = 0x9A7330;
constexpr uint32_t kModelIndex = 0x9A7440, kModelNames = 0x9609B0, kModelCount = 34;

}  // namespace game::scene::viewer

GUEST_DECLARE(0009FB60);  // ViewerBrowserUpdate(browser)
GUEST_DECLARE(0009DDD0);  // ViewerFileNotice(browser)
GUEST_DECLARE(0009F1A0);  // ViewerResourceOpen(browser)
GUEST_DECLARE(0009F970);  // ViewerSpawnMenu(browser)
GUEST_DECLARE(0009F810);  // ViewerSpawnModelSet: eax browser, ecx count; (position)
GUEST_DECLARE(0009ED90);  // ViewerModelPicker(data, 0)
GUEST_DECLARE(0009DDB0);  // ViewerReleaseSpawned(inspector record)
GUEST_DECLARE(0009DE20);  // ViewerReleasePicked(picked-model record)
GUEST_DECLARE(0009DAF0);  // StringJoin(dst, a, b) -> dst
