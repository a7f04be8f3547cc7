#pragma once
// Counts calls of malloc (which operator new, Eigen and protobuf use) while a
// test runs the code it measures. Include it in exactly one file of a test
// program: it replaces malloc for the whole program. Not available under
// AddressSanitizer or ThreadSanitizer, which own malloc themselves
// (kCountsMalloc is then false).
//
//   if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted here";
//   const long n = countMallocs([&] { filter.step(); });

#include <atomic>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PAVILION_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PAVILION_COUNT_MALLOC 0
#endif
#endif
#ifndef PAVILION_COUNT_MALLOC
#define PAVILION_COUNT_MALLOC 1
#endif

namespace pavilion::test::malloc_counter {
inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};
}  // namespace pavilion::test::malloc_counter

#if PAVILION_COUNT_MALLOC
extern "C" void* __libc_malloc(std::size_t size);  // NOLINT(readability-identifier-naming): the C library's
extern "C" void* malloc(std::size_t size) {
  using namespace pavilion::test::malloc_counter;
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
#endif

namespace pavilion::test {

inline constexpr bool kCountsMalloc = PAVILION_COUNT_MALLOC != 0;

// The number of malloc calls made while `work` runs (on any thread).
template <class Work>
long countMallocs(Work&& work) {
  malloc_counter::allocations = 0;
  malloc_counter::counting = true;
  work();
  malloc_counter::counting = false;
  return malloc_counter::allocations.load();
}

}  // namespace pavilion::test
