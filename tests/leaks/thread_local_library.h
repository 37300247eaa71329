// What the library deliberate_leak opens at run time offers: one thread-local slot per thread.
#pragma once

// 24 bytes, as the driver's LLVM block: malloc serves it from the allocator's 48-byte size class.
struct ThreadSlot {
    void* held;  // a block that only this thread's slot points to
    char rest[16];
};

// This thread's slot (its block is allocated on the thread's first call).
extern "C" ThreadSlot* thread_local_slot();
using ThreadLocalSlotFunction = ThreadSlot* (*)();
