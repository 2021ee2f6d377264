#include "platform/process/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tellwick {

void releaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace tellwick
