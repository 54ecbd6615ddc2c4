/*
 * Keeps each thread's last kCapacity throws in a thread-local ring. Record overwrites the slot at
 * next and advances it, while count stops growing at kCapacity. Nth maps an age to a slot by
 * counting back from next, so Find and Last read from newest to oldest.
 */
#include "crash/throw_ledger.h"

namespace inxbld::crash {
namespace {

struct Ring {
  ThrowRecord records[ThrowLedger::kCapacity];
  size_t next = 0;   // slot of the next record
  size_t count = 0;  // records held, at most kCapacity
};

// Trivially destructible, so it needs no thread-exit handler.
thread_local Ring ring;

ThrowRecord* Nth(size_t age) {  // 0: most recent
  if (age >= ring.count) return nullptr;
  // Adding kCapacity keeps the unsigned sum from going negative. For example, with next 2, age 0
  // gives (2+8-1-0)%8 = 1, and age 3 gives 6.
  return &ring.records[(ring.next + ThrowLedger::kCapacity - 1 - age) % ThrowLedger::kCapacity];
}

}  // namespace

void ThrowLedger::Record(const void* object, const std::type_info* type,
                         const std::exception* as_exception, const RawStack& stack) {
  ThrowRecord& r = ring.records[ring.next];
  r.object = object;
  r.type = type;
  r.as_exception = as_exception;
  r.stack = stack;
  r.reported_handled = false;
  ring.next = (ring.next + 1) % kCapacity;
  if (ring.count < kCapacity) ++ring.count;
}

ThrowRecord* ThrowLedger::Find(const void* address) {
  if (address == nullptr) return nullptr;
  for (size_t age = 0; age < ring.count; ++age) {
    ThrowRecord* r = Nth(age);
    if (r->object == address || r->as_exception == address) return r;
  }
  return nullptr;
}

ThrowRecord* ThrowLedger::Last() { return Nth(0); }

void ThrowLedger::Clear() {
  ring.next = 0;
  ring.count = 0;
}

}  // namespace inxbld::crash
