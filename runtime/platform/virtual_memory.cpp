/*
 * Manages address ranges with mmap: a reservation is a range of inaccessible pages, which Commit
 * opens, Decommit empties and closes, and MapSection replaces with shared memory.
 */
#include "runtime/platform/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void* Reserve(void* at, size_t size) {
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  // Fails on an occupied range, where MAP_FIXED would replace what is there.
  if (at) flags |= MAP_FIXED_NOREPLACE;
  void* p = ::mmap(at, size, PROT_NONE, flags, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  if (at && p != at) {  // an old kernel that ignores MAP_FIXED_NOREPLACE
    ::munmap(p, size);
    return nullptr;
  }
  return p;
}

void Release(void* at, size_t size) {
  ::munmap(at, size);
}

Descriptor CreateSection(size_t size) {
  int fd = ::memfd_create("guest-physical", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool MapSection(Descriptor section, void* at, size_t size) {
  // MAP_FIXED replaces existing mappings, so the caller must own the whole range.
  void* p = ::mmap(at, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, section, 0);
  return p == at;
}

bool Commit(void* at, size_t size) {
  return ::mprotect(at, size, PROT_READ | PROT_WRITE) == 0;
}

// On private anonymous pages MADV_DONTNEED discards the contents, so a later Commit shows zeros.
bool Decommit(void* at, size_t size) {
  ::madvise(at, size, MADV_DONTNEED);
  return ::mprotect(at, size, PROT_NONE) == 0;
}

}  // namespace platform
