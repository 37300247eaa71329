#include "stage/ref.h"

#include <cstdlib>

#include "stage/log.h"

namespace stage {

Ref::~Ref() = default;

void Ref::release() {
    if (refs_ == 0) {
        // Releasing a dead object is a broken invariant of our own: memory is already corrupt.
        log("Ref::release: object %p has no references left", static_cast<void*>(this));
        std::abort();
    }
    if (--refs_ == 0)
        delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::current() {
    // Never destroyed: objects still pooled at process exit are left to the system, since their destructors
    // could reach other statics that are already gone.
    static AutoreleasePool* pool = new AutoreleasePool;
    return *pool;
}

void AutoreleasePool::drain() {
    // Objects autoreleased while draining (by destructors) land in objects_ and wait for the next drain.
    draining_.swap(objects_);
    for (Ref*& object : draining_) {
        object->release();
        // Wiped, not only cleared: a stale pointer left in the vector's spare capacity would make an object
        // leaked by a missing release look reachable to the leak checker.
        object = nullptr;
    }
    draining_.clear();
}

}  // namespace stage
