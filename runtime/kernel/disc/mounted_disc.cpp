/*
 * Owns the single mounted disc; a pointer from MountedDisc lasts only until the next MountDisc.
 */
#include "runtime/kernel/disc/disc.h"

namespace kernel {

namespace {
std::unique_ptr<Disc> g_disc;
}  // namespace

void MountDisc(std::unique_ptr<Disc> disc) {
  g_disc = std::move(disc);
}

Disc* MountedDisc() {
  return g_disc.get();
}

}  // namespace kernel
