// Counts the heap allocations of a benchmark program by replacing the global operator new and delete.
// Include it in exactly one source file of a program (each bench/*_bench.cpp is a program of its own).
// Engine-thread benchmarks only: the counter is not atomic.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {
inline std::size_t allocations = 0;
}  // namespace bench

// Not inlined, so that the compiler does not pair free() with the new-expressions it sees.
__attribute__((noinline)) void* operator new(std::size_t size) {
    ++bench::allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
