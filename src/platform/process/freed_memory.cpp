#include "platform/process/freed_memory.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tellwick {

namespace {
// A few times a chapter's text, far under a page's picture.
constexpr int kHeldThresholdBytes = 2 * 1024 * 1024;
}  // namespace

void releaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void holdFreedMemoryThresholds() {
  static std::once_flag held;
  std::call_once(held, [] {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kHeldThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, kHeldThresholdBytes);
#endif
  });
}

}  // namespace tellwick
