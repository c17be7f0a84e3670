#pragma once

#include <cstddef>

namespace varnolt::reliability {

// This test program replaces the global operator new so that a test can make allocations fail, as they
// do when memory runs out. Everything is off until a test arms it; the guard disarms on scope exit.
struct AllocationFaults {
    // Makes the `n`th allocation from now fail (n from 1), the ones before and after succeed.
    static void FailNth(long n);
    // Makes every allocation of more than `bytes` fail.
    static void FailLargerThan(std::size_t bytes);
    // Starts counting allocations from zero; Count() gives the number since.
    static void StartCounting();
    static long Count();
    static void Disarm();
};

struct AllocationFaultsGuard {
    AllocationFaultsGuard() = default;
    ~AllocationFaultsGuard() { AllocationFaults::Disarm(); }
    AllocationFaultsGuard(const AllocationFaultsGuard&) = delete;
    AllocationFaultsGuard& operator=(const AllocationFaultsGuard&) = delete;
};

}  // namespace varnolt::reliability
