// The replaced global allocation functions behind AllocationFaults. Every form of new and delete that
// the program can reach is replaced together (plain, array, sized and nothrow), all on malloc and free,
// so that the sanitizers see allocations and releases that match.
#include "failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace varnolt::reliability {

namespace {

std::atomic<long> gCountdown{0};  // > 0: allocations left until the one that fails
std::atomic<std::size_t> gLimit{std::numeric_limits<std::size_t>::max()};
std::atomic<long> gCount{0};

// False when this allocation is to fail.
bool Allowed(std::size_t size) {
    gCount.fetch_add(1, std::memory_order_relaxed);
    if (size > gLimit.load(std::memory_order_relaxed)) {
        return false;
    }
    long left = gCountdown.load(std::memory_order_relaxed);
    while (left > 0) {
        if (gCountdown.compare_exchange_weak(left, left - 1)) {
            return left != 1;
        }
    }
    return true;
}

void* Allocate(std::size_t size) noexcept {
    if (!Allowed(size)) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void AllocationFaults::FailNth(long n) {
    gCountdown.store(n);
}
void AllocationFaults::FailLargerThan(std::size_t bytes) {
    gLimit.store(bytes);
}
void AllocationFaults::StartCounting() {
    gCount.store(0);
}
long AllocationFaults::Count() {
    return gCount.load();
}
void AllocationFaults::Disarm() {
    gCountdown.store(0);
    gLimit.store(std::numeric_limits<std::size_t>::max());
}

}  // namespace varnolt::reliability

using varnolt::reliability::Allocate;

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
