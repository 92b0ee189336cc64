// Windows cannot map a section over part of a reservation, so a reservation
// is kept as a list of pieces: mapping a section releases the reservation it
// falls in, reserves the parts on either side again and maps the view in the
// gap, all at exact addresses. Another thread's allocation may take the gap
// meanwhile: the mapping then fails, every piece stays accounted for, and the
// caller releases the range and builds it again.
#include "runtime/platform/virtual_memory.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>

namespace platform {
namespace {

struct Piece {
  size_t size;
  bool view;  // a mapped section view; otherwise a reservation
};

std::mutex g_pieces_lock;
std::map<uintptr_t, Piece> g_pieces;  // by start address

bool ReserveExactly(uintptr_t at, size_t size) {
  if (size == 0) return true;
  void* p = VirtualAlloc(reinterpret_cast<void*>(at), size, MEM_RESERVE, PAGE_NOACCESS);
  if (p == reinterpret_cast<void*>(at)) {
    g_pieces[at] = {size, false};
    return true;
  }
  if (p) VirtualFree(p, 0, MEM_RELEASE);
  return false;
}

void FreePiece(uintptr_t at, const Piece& piece) {
  if (piece.view) {
    UnmapViewOfFile(reinterpret_cast<void*>(at));
  } else {
    VirtualFree(reinterpret_cast<void*>(at), 0, MEM_RELEASE);
  }
}

}  // namespace

void* Reserve(void* at, size_t size) {
  void* p = VirtualAlloc(at, size, MEM_RESERVE, PAGE_NOACCESS);
  if (!p) return nullptr;
  if (at && p != at) {
    VirtualFree(p, 0, MEM_RELEASE);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_pieces_lock);
  g_pieces[reinterpret_cast<uintptr_t>(p)] = {size, false};
  return p;
}

void Release(void* at, size_t size) {
  std::lock_guard<std::mutex> lock(g_pieces_lock);
  const uintptr_t start = reinterpret_cast<uintptr_t>(at);
  const uintptr_t end = start + size;
  for (auto it = g_pieces.lower_bound(start); it != g_pieces.end() && it->first < end;) {
    FreePiece(it->first, it->second);
    it = g_pieces.erase(it);
  }
}

Descriptor CreateSection(size_t size) {
  // Backed by the page file, like any private memory.
  HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                      static_cast<DWORD>(static_cast<uint64_t>(size) >> 32),
                                      static_cast<DWORD>(size & 0xFFFFFFFFu), nullptr);
  return section ? reinterpret_cast<Descriptor>(section) : kNoDescriptor;
}

bool MapSection(Descriptor section, void* at, size_t size) {
  if (section == kNoDescriptor) return false;
  std::lock_guard<std::mutex> lock(g_pieces_lock);
  const uintptr_t start = reinterpret_cast<uintptr_t>(at);
  // The reservation piece that holds the whole range.
  auto it = g_pieces.upper_bound(start);
  if (it == g_pieces.begin()) return false;
  --it;
  const uintptr_t piece_start = it->first;
  const Piece piece = it->second;
  if (piece.view || start + size > piece_start + piece.size) return false;
  VirtualFree(reinterpret_cast<void*>(piece_start), 0, MEM_RELEASE);
  g_pieces.erase(it);
  const bool below = ReserveExactly(piece_start, start - piece_start);
  const bool above = ReserveExactly(start + size, piece_start + piece.size - (start + size));
  void* view =
      MapViewOfFileEx(reinterpret_cast<HANDLE>(section), FILE_MAP_ALL_ACCESS, 0, 0, size, at);
  if (view == at) g_pieces[start] = {size, true};
  return below && above && view == at;
}

bool Commit(void* at, size_t size) {
  return VirtualAlloc(at, size, MEM_COMMIT, PAGE_READWRITE) == at;
}

bool Decommit(void* at, size_t size) {
  return VirtualFree(at, size, MEM_DECOMMIT) != 0;
}

}  // namespace platform
