// Handles, bindings of guest dispatcher structures, and named objects.
#include "runtime/kernel/objects/handles.h"

#include <gtest/gtest.h>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "tests/harness/fresh_process.h"
#include "tests/harness/guest_test.h"

namespace {

using kernel::Object;

// Exercises the host side directly, without going through exports: the handle table, the binding
// between guest dispatcher headers and host objects, and the name table. A header laid down by
// WriteHeader becomes an object on the first FromPointer, which marks the words at +8 and +12 so
// that later lookups find the same object. Writing the header again wipes that mark, and the next
// lookup makes a new object. The lifetime tests watch through weak pointers which of these tables
// keeps an object alive.
class ObjectsTest : public harness::GuestTest {
 protected:
  // A guest dispatcher header as the guest's own initialisers write it.
  static void WriteHeader(uint32_t address, uint8_t type, int32_t signal, int32_t limit = 0) {
    // 20 bytes cover the 16-byte header and the word at +16, which a semaphore uses for its limit.
    guest::Fill(address, 0, 20);
    guest::Write8(address, type);
    guest::Write32(address + 4, static_cast<uint32_t>(signal));
    // The list head points to itself, meaning no waiters. These are also the words a binding
    // marks, so this write is what makes a bound structure look newly initialised.
    guest::Write32(address + 8, address + 8);
    guest::Write32(address + 12, address + 8);
    guest::Write32(address + 16, static_cast<uint32_t>(limit));
  }
};

TEST_F(ObjectsTest, HandlesStartAt0x1000AndAreNeverReused) {
  // The handle counter counts from the process's start.
  harness::InFreshProcess([] {
    auto a = std::make_shared<Object>(kernel::kEvent);
    EXPECT_EQ(kernel::NewHandle(a), 0x1000u);
    EXPECT_EQ(kernel::NewHandle(a), 0x1004u);
    EXPECT_TRUE(kernel::CloseHandle(0x1000));
    EXPECT_FALSE(kernel::CloseHandle(0x1000));
    EXPECT_EQ(kernel::FromHandle(0x1000), nullptr);
    // Closing 0x1000 did not free its number: the counter moves on to 0x1008.
    EXPECT_EQ(kernel::NewHandle(a), 0x1008u);
    EXPECT_EQ(kernel::FromHandle(0x1004), a);
    // Duplicating a closed handle gives 0 and uses up no number, so the next duplicate is 0x100C.
    EXPECT_EQ(kernel::DuplicateHandle(0x1000), 0u);
    const uint32_t dup = kernel::DuplicateHandle(0x1004);
    EXPECT_EQ(dup, 0x100Cu);
    EXPECT_EQ(kernel::FromHandle(dup), a);
  });
}

TEST_F(ObjectsTest, LastHandleClosedDestroysAnUnboundObject) {
  auto object = std::make_shared<Object>(kernel::kEvent);
  std::weak_ptr<Object> weak = object;
  // Moving the pointer in leaves the handle table as the only owner. A copy kept here would stop
  // the object from expiring.
  const uint32_t handle = kernel::NewHandle(std::move(object));
  EXPECT_FALSE(weak.expired());
  kernel::CloseHandle(handle);
  EXPECT_TRUE(weak.expired());
}

TEST_F(ObjectsTest, CurrentThreadPseudoHandleIsEmptyOffGuestThreads) {
  EXPECT_EQ(kernel::FromHandle(kernel::kCurrentThreadHandle), nullptr);
}

TEST_F(ObjectsTest, FromPointerBindsOnceAndReinitialisationGivesAFreshObject) {
  const uint32_t s = Scratch();
  WriteHeader(s, 1, 0);  // synchronisation event, not signalled
  EXPECT_EQ(kernel::FromPointer(0), nullptr);
  auto first = kernel::FromPointer(s);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->kind, kernel::kEvent);
  EXPECT_FALSE(first->manual_reset);
  EXPECT_EQ(first->address, s);
  // The tag at +12 marks the structure as bound, and the word at +8 holds the serial of this
  // binding.
  EXPECT_EQ(guest::Read32(s + 12), kernel::kBindingTag);
  const uint32_t serial = guest::Read32(s + 8);
  EXPECT_EQ(kernel::FromPointer(s), first);

  WriteHeader(s, 0, 1);  // re-initialised as a notification event, signalled
  auto second = kernel::FromPointer(s);
  // `first` is still held, so the two objects cannot share an address by reuse.
  EXPECT_NE(second, first);
  EXPECT_EQ(second->kind, kernel::kEvent);
  EXPECT_TRUE(second->manual_reset);
  EXPECT_EQ(second->state, 1);
  EXPECT_NE(guest::Read32(s + 8), serial);
  EXPECT_EQ(kernel::FromPointer(s), second);
}

TEST_F(ObjectsTest, FromPointerMakesEachKindFromItsHeaderType) {
  struct Case {
    uint8_t type;
    int32_t signal, limit;
    uint8_t kind;
    bool manual;
  };
  // Types 0 and 8 reset manually, 1 and 9 automatically. Type 6 is a thread block with no thread
  // bound to it, and the unknown type 42 falls back to a manual-reset event.
  const Case cases[] = {
      {0, 1, 0, kernel::kEvent, true},        {1, 0, 0, kernel::kEvent, false},
      {2, 1, 0, kernel::kMutant, false},      {5, 3, 7, kernel::kSemaphore, false},
      {8, 0, 0, kernel::kTimer, true},        {9, 1, 0, kernel::kTimer, false},
      {6, 0, 0, kernel::kPlaceholder, false}, {42, 1, 0, kernel::kEvent, true},
  };
  uint32_t s = Scratch() + 0x100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    WriteHeader(s, c.type, c.signal, c.limit);
    auto object = kernel::FromPointer(s);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->kind, c.kind);
    EXPECT_EQ(object->manual_reset, c.manual);
    EXPECT_EQ(object->state, c.signal);
    EXPECT_EQ(object->limit, c.kind == kernel::kSemaphore ? c.limit : 0);
    // Even the mutant has no owner, as its signal word of 1 means it is free.
    EXPECT_EQ(object->owner, 0u);
    // Moves past the 20-byte header to unused memory, so each case is a first binding.
    s += 0x20;
  }
}

TEST_F(ObjectsTest, UnboundThreadBlockIsNeverSignalled) {
  const uint32_t s = Scratch() + 0x480;
  WriteHeader(s, 6, 1);
  auto placeholder = kernel::FromPointer(s);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->kind, kernel::kPlaceholder);
  // The header said 1, but a placeholder ignores it, so a wait on it can only time out.
  EXPECT_EQ(placeholder->state, 0);
  EXPECT_EQ(kernel::Wait({placeholder}, false, 0, false), kernel::kStatusTimeout);
}

TEST_F(ObjectsTest, BoundThreadBlockSurvivesAScribbledMark) {
  const uint32_t s = Scratch() + 0x400;
  WriteHeader(s, 6, 0);
  auto thread_object = std::make_shared<Object>(kernel::kThreadObject);
  kernel::Bind(thread_object, s);
  EXPECT_EQ(thread_object->address, s);
  // Wipes both words of the mark. The lookup must still find the thread, so a bound thread block
  // cannot depend on the mark alone.
  guest::Write32(s + 8, 0);
  guest::Write32(s + 12, 0);
  EXPECT_EQ(kernel::FromPointer(s), thread_object);
}

TEST_F(ObjectsTest, WeakBindingEndsWithTheLastHandle) {
  const uint32_t s = Scratch() + 0x500;
  WriteHeader(s, 0, 1);
  auto object = std::make_shared<Object>(kernel::kEvent);
  std::weak_ptr<Object> weak = object;
  // A weak binding does not keep the object alive. It has to be made before the move below, which
  // empties `object` and leaves the handle as sole owner.
  kernel::Bind(object, s, kernel::Hold::kWeak);
  const uint32_t handle = kernel::NewHandle(std::move(object));
  EXPECT_EQ(kernel::FromPointer(s), weak.lock());
  kernel::CloseHandle(handle);
  EXPECT_TRUE(weak.expired());
  // The structure then stands for a fresh object made from its header.
  auto fresh = kernel::FromPointer(s);
  ASSERT_NE(fresh, nullptr);
  // The signal word outlived the object, so the replacement starts out signalled too.
  EXPECT_EQ(fresh->state, 1);
}

TEST_F(ObjectsTest, NamedObjectsAreFoundWhileAlive) {
  auto object = std::make_shared<Object>(kernel::kSemaphore);
  kernel::AddNamed("\\BaseNamedObjects\\Tarn", object);
  EXPECT_EQ(object->name, "\\BaseNamedObjects\\Tarn");
  EXPECT_EQ(kernel::FindNamed("\\BaseNamedObjects\\Tarn"), object);
  EXPECT_EQ(kernel::FindNamed("\\BaseNamedObjects\\tarn"), nullptr);  // exact match only
  // Drops the only owner. The name table holds no reference of its own, so the name goes with the
  // object.
  object.reset();
  EXPECT_EQ(kernel::FindNamed("\\BaseNamedObjects\\Tarn"), nullptr);
}

}  // namespace
