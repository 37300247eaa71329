// Intrusive reference counting and the per-frame autorelease pool. Every node and action derives from Ref.
// create(...) functions return objects already handed to the pool; the director drains the pool at the end of
// every frame, so an object that nobody retained by then is destroyed. Engine-thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace stage {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++refs_; }
    // Drops one reference; the last one destroys the object.
    void release();
    // Hands one reference to the current autorelease pool, which releases it when drained. Returns this.
    Ref* autorelease();
    uint32_t referenceCount() const { return refs_; }

protected:
    Ref() = default;
    virtual ~Ref();

private:
    uint32_t refs_ = 1;
};

// The pool that create(...) hands objects to. drain() releases them in the order they were added.
class AutoreleasePool {
public:
    static AutoreleasePool& current();
    void add(Ref* object) { objects_.push_back(object); }
    void drain();
    size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
    std::vector<Ref*> draining_;
};

// An owning smart pointer for Ref objects (retains on copy, releases on destruction).
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {  // NOLINT: implicit on purpose, like a raw pointer that is retained
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~RefPtr() {
        if (p_) p_->release();
    }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }
    bool operator!=(const RefPtr& o) const { return p_ != o.p_; }

private:
    T* p_ = nullptr;
};

}  // namespace stage
