/*
 * Ties each host thread to its guest thread through a thread-local reference; CurrentContext needs
 * SetCurrent to have run first.
 */
#include "runtime/kernel/threads/thread.h"

namespace kernel {

namespace {
thread_local std::shared_ptr<Thread> t_current;
}  // namespace

Thread* Current() {
  return t_current.get();
}
std::shared_ptr<Thread> CurrentRef() {
  return t_current;
}
X86Context& CurrentContext() {
  return *t_current->ctx;
}
void SetCurrent(std::shared_ptr<Thread> thread) {
  t_current = std::move(thread);
}

}  // namespace kernel
